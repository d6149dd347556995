# shellcheck shell=bash disable=SC2034 # the sourcing scripts use them
# The dialogue's messages as the program writes them, without the line ends
# around them: the one copy the tests compare with. Sourced by the shell
# tests; test/CMakeLists.txt reads the same lines into expected_output.hpp.
message_title='FACTORIAL DE UN NÚMERO'
message_prompt='Introduce un número: '
message_question='¿Desea continuar(S/N)? '
message_farewell='Programa terminado.'
message_above_range='Número fuera de rango: el máximo es 10000000.'
message_below_range='Número fuera de rango: el mínimo es -2147483648.'
message_interrupted='Cálculo interrumpido.'
message_out_of_memory='factorial: memoria insuficiente para calcular el factorial'

# The bytes written into a pipe for a dialogue whose turns show the lines
# given ("5! = 120", or the out-of-range message), each answered s but the
# last, answered n; an "end" as the last argument stands for input that
# ends at the next number prompt instead.
piped_dialogue() {
    printf '%s\n' "$message_title"
    local shown
    for shown in "$@"; do
        if [ "$shown" = end ]; then
            printf '\n%s' "$message_prompt"
        else
            printf '\n%s\n%s\n\n%s' "$message_prompt" "$shown" "$message_question"
        fi
    done
    printf '\n%s\n\n' "$message_farewell"
}
