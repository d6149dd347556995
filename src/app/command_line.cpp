/*
 * Picks one of two fixed texts from the arguments; both are string literals joined at compile
 * time, so the returned view stays valid for the whole run.
 */
#include "command_line.hpp"

#include <cstring>

#include "dialogue.hpp"

namespace {

// A hex escape takes in every hex digit after it: a letter a to f right after an accent needs the
// literal split there.
constexpr std::string_view help =
    "Uso: factorial [--help | --version]\n"
    "\n"
    "Calcula el factorial exacto de n\xC3\xBAmeros enteros, en di\xC3\xA1logo: lee cada\n"
    "n\xC3\xBAmero de la entrada est\xC3\xA1ndar, escribe \"n! = valor\" y pregunta si desea\n"
    "continuar (S/N). Una respuesta que empieza por n o N termina.\n"
    "\n"
    "Admite n\xC3\xBAmeros de 0 a " FACTORIAL_MAX_NUMBER_TEXT "; un n\xC3\xBAmero negativo da 1 (el producto\n"
    "vac\xC3\xADo). Uno mayor que " FACTORIAL_MAX_NUMBER_TEXT ", o menor que -2147483648 (fuera del\n"
    "rango de 32 bits con signo), recibe un aviso en lugar del resultado.\n"
    "Cualquier otro argumento se ignora.\n"
    "\n"
    "  --help     muestra esta ayuda y termina\n"
    "  --version  muestra la versi\xC3\xB3n y termina\n"
    "\n"
    "Estado de salida:\n"
    "  0  el di\xC3\xA1logo termin\xC3\xB3 (respuesta n o N, o fin de la entrada)\n"
    "  1  no se pudo escribir la salida ni leer la entrada, no hubo memoria\n"
    "     suficiente o hubo un error interno\n";

constexpr std::string_view version = "factorial " FACTORIAL_VERSION "\n";

} // namespace

// The help spells this limit out by hand, so changing min_number stops the build until the text
// follows.
static_assert(min_number == -2147483648LL, "the usage text names the lower limit");

std::string_view command_line_reply(int argc, const char* const* argv)
{
    // Starts past the program's name; argc of 0 or 1 skips the loop.
    for (int i = 1; i < argc; ++i) {
        // Only whole arguments match: "--help=x" is passed over.
        if (std::strcmp(argv[i], "--help") == 0)
            return help;
        if (std::strcmp(argv[i], "--version") == 0)
            return version;
    }
    return {};
}
