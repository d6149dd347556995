#include "editor_keys_linux.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace {

struct Binding {
    std::wstring_view keys;
    const wchar_t* function;
};

constexpr const wchar_t* up = history_older_function;
constexpr const wchar_t* down = history_newer_function;
constexpr const wchar_t* left = L"ed-prev-char";
constexpr const wchar_t* right = L"ed-next-char";
constexpr const wchar_t* home = L"ed-move-to-beg";
constexpr const wchar_t* end = L"ed-move-to-end";
constexpr const wchar_t* word_left = L"ed-prev-word";
constexpr const wchar_t* word_right = L"em-next-word";
constexpr const wchar_t* ignore = L"ed-ignore";
constexpr const wchar_t* skip_sequence = L"factorial-skip-sequence";
constexpr const wchar_t* skip_mouse_report = L"factorial-skip-mouse-report";

// What common terminals send, in their normal and application modes: xterm
// and its kin (modifiers as a parameter: 2 Shift, 3 Alt, 5 Ctrl), the Linux
// console and screen (ESC [ 1 ~ and the like), rxvt (ESC O d, ESC ESC [ D).
// libedit binds only what the terminfo entry names, and of any other
// sequence it drops the first bytes and types the rest into the line.
constexpr Binding bindings[] = {
    {L"\033[A", up},
    {L"\033OA", up},
    {L"\033[B", down},
    {L"\033OB", down},
    {L"\033[C", right},
    {L"\033OC", right},
    {L"\033[1;2C", right},
    {L"\033[c", right},
    {L"\033[D", left},
    {L"\033OD", left},
    {L"\033[1;2D", left},
    {L"\033[d", left},
    {L"\033[H", home},
    {L"\033OH", home},
    {L"\033[1~", home},
    {L"\033[7~", home},
    {L"\033[F", end},
    {L"\033OF", end},
    {L"\033[4~", end},
    {L"\033[8~", end},
    {L"\033[3~", L"ed-delete-next-char"},
    {L"\033[1;5D", word_left},
    {L"\033[1;3D", word_left},
    {L"\033[5D", word_left},
    {L"\033Od", word_left},
    {L"\033\033[D", word_left},
    {L"\033\033OD", word_left},
    {L"\033b", word_left},
    {L"\033[1;5C", word_right},
    {L"\033[1;3C", word_right},
    {L"\033[5C", word_right},
    {L"\033Oc", word_right},
    {L"\033\033[C", word_right},
    {L"\033\033OC", word_right},
    {L"\033f", word_right},
    {L"\033d", L"em-delete-next-word"},
    {L"\033\177", L"ed-delete-prev-word"},
    // The Linux console's F1 to F5 (ESC [ [ A to E): its "[" would end the sequence.
    {L"\033[[A", ignore},
    // An X10 mouse report: three bytes of button and place follow.
    {L"\033[M", skip_mouse_report},
};

// The sequences completed here: CSI and SS3, also after the ESC that Alt
// adds. SS3 is one final byte, or with modifiers (ESC O 5 P, ESC O 1 ; 5 P)
// parameter bytes before it, as CSI.
constexpr std::wstring_view introducers[] = {L"\033[", L"\033\033[", L"\033O", L"\033\033O"};

// After Esc or Alt, what emacs keys take for a repeat count: typed instead.
constexpr std::wstring_view typed_after_escape = L"0123456789-+";

bool is_final_byte(wint_t c) { return c >= 0x40 && c <= 0x7e; }
bool is_parameter_or_intermediate_byte(wint_t c) { return c >= 0x20 && c <= 0x3f; }

// Bound to a CSI sequence cut short by a byte that no binding continues:
// reads on to its final byte, so that the rest never reaches the line.
unsigned char skip_rest_of_sequence(EditLine* editor, wint_t /*key*/)
{
    // A terminal's sequences are short; a longer run is no sequence.
    constexpr int longest = 32;
    wchar_t c = 0;
    for (int left_to_read = longest; left_to_read > 0 && el_wgetc(editor, &c) == 1; --left_to_read) {
        if (is_final_byte(static_cast<wint_t>(c)))
            break;
        if (!is_parameter_or_intermediate_byte(static_cast<wint_t>(c))) {
            // Not part of the sequence (an ESC starting the next, say): a key of its own.
            const wchar_t key[] = {c, L'\0'};
            el_wpush(editor, key);
            break;
        }
    }
    return CC_NORM;
}

unsigned char skip_rest_of_mouse_report(EditLine* editor, wint_t /*key*/)
{
    wchar_t c = 0;
    for (int left_to_read = 3; left_to_read > 0 && el_wgetc(editor, &c) == 1; --left_to_read) {
    }
    return CC_NORM;
}

// Ctrl-D as in the terminal's own line mode: on an empty line it ends the
// input with nothing shown (libedit's own would show "^D"); elsewhere it
// deletes the character under the cursor.
unsigned char end_or_delete(EditLine* editor, wint_t /*key*/)
{
    const LineInfoW* line = el_wline(editor);
    if (line->buffer == line->lastchar)
        return CC_EOF;
    if (line->cursor == line->lastchar)
        return CC_ERROR;
    el_cursor(editor, 1);
    el_wdeletestr(editor, 1);
    return CC_REFRESH;
}

// libedit's key strings read backslashes, carets and "M-": every character
// goes in as an octal escape instead.
std::wstring escaped(std::wstring_view keys)
{
    std::wstring text;
    for (const wchar_t c : keys) { // all of them below 0x100
        text += L'\\';
        text += static_cast<wchar_t>(L'0' + c / 64 % 8);
        text += static_cast<wchar_t>(L'0' + c / 8 % 8);
        text += static_cast<wchar_t>(L'0' + c % 8);
    }
    return text;
}

void bind(EditLine* editor, std::wstring_view keys, const wchar_t* function)
{
    const std::wstring text = escaped(keys);
    el_wset(editor, EL_BIND, text.c_str(), function, nullptr);
}

bool continues_a_binding(std::wstring_view keys)
{
    return std::any_of(std::begin(bindings), std::end(bindings),
                       [keys](const Binding& binding) { return binding.keys.substr(0, keys.size()) == keys; });
}

// Every byte that can follow `prefix` inside a sequence and that no binding
// continues gets a binding of its own that consumes the rest and does nothing.
void complete(EditLine* editor, const std::wstring& prefix)
{
    for (wint_t c = 0x20; c <= 0x7e; ++c) {
        const std::wstring keys = prefix + static_cast<wchar_t>(c);
        if (continues_a_binding(keys))
            continue;
        bind(editor, keys, is_final_byte(c) ? ignore : skip_sequence);
    }
}

// The prefixes of the bindings at which a sequence has begun but not ended.
void complete_sequences(EditLine* editor)
{
    std::set<std::wstring> completed;
    for (const Binding& binding : bindings) {
        for (const std::wstring_view introducer : introducers) {
            if (binding.keys.substr(0, introducer.size()) != introducer)
                continue;
            for (std::size_t size = introducer.size(); size < binding.keys.size(); ++size) {
                const std::wstring prefix(binding.keys.substr(0, size));
                if (completed.insert(prefix).second)
                    complete(editor, prefix);
            }
        }
    }
}

} // namespace

void bind_keys(EditLine* editor)
{
    // Wide names and descriptions: libedit keeps them as given, where it
    // would keep (and never free) a wide copy of narrow ones.
    el_wset(editor, EL_ADDFN, L"factorial-end-or-delete", L"end the input, or delete a character", &end_or_delete);
    el_wset(editor, EL_BIND, L"^C", interrupt_function, nullptr);
    el_wset(editor, EL_BIND, L"^D", L"factorial-end-or-delete", nullptr);
    el_wset(editor, EL_BIND, L"^P", up, nullptr);
    el_wset(editor, EL_BIND, L"^N", down, nullptr);
    // libedit's own searches prompt in English ("bck?").
    el_wset(editor, EL_BIND, L"^R", search_older_function, nullptr);
    el_wset(editor, EL_BIND, L"^S", search_newer_function, nullptr);
    el_wset(editor, EL_ADDFN, skip_sequence, L"skip the rest of a terminal's key sequence", &skip_rest_of_sequence);
    el_wset(editor, EL_ADDFN, skip_mouse_report, L"skip the rest of a mouse report", &skip_rest_of_mouse_report);
    // ed-insert types the last character of what it is bound to.
    for (const wchar_t c : typed_after_escape)
        bind(editor, std::wstring{L'\033', c}, L"ed-insert");
    for (const Binding& binding : bindings)
        bind(editor, binding.keys, binding.function);
    complete_sequences(editor);
}
