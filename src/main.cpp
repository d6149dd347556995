#include "console.hpp"
#include "dialogue.hpp"

int main()
{
    prepare_console();
    StandardInput input;
    StandardOutput output;
    run_dialogue(input, output);
    return 0;
}
