#pragma once

#include <string>
#include <string_view>

// What the program writes, spelled out here on their own so that a changed
// message in the program shows up as a failure.
namespace expected {
inline const std::string title = "FACTORIAL DE UN N\xC3\x9AMERO\n";
inline const std::string prompt = "\nIntroduce un n\xC3\xBAmero: ";
inline const std::string question = "\n\n\xC2\xBF"
                                    "Desea continuar(S/N)? ";
inline const std::string farewell = "\nPrograma terminado.\n\n";
inline const std::string out_of_range = "\nN\xC3\xBAmero fuera de rango: el m\xC3\xA1ximo es 1000000.";
inline std::string result(const std::string& n, const std::string& value) { return "\n" + n + "! = " + value; }
} // namespace expected

inline bool ends_with(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
