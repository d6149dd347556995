#include "dialogue.hpp"

#include <charconv>
#include <string>
#include <string_view>

#include "background_turn.hpp"
#include "factorial.hpp"
#include "number_reader.hpp"

namespace {

constexpr std::string_view title = "FACTORIAL DE UN N\xC3\x9AMERO\n";
constexpr std::string_view number_prompt = "\nIntroduce un n\xC3\xBAmero: ";
constexpr std::string_view continue_question = "\n\n\xC2\xBF"
                                               "Desea continuar(S/N)? ";
constexpr std::string_view farewell = "\nPrograma terminado.\n\n";

void put_decimal(Output& out, std::int64_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void put_result_line(Output& out, std::int64_t number, std::string_view product)
{
    out.put("\n");
    put_decimal(out, number);
    out.put("! = ");
    out.put(product);
}

// Digits go out in pieces of this size, a checkpoint before each: at a
// terminal, writing 65 million digits takes a while.
constexpr std::size_t digits_piece = std::size_t{1} << 16;

constexpr std::string_view interrupted = "\nC\xC3\xA1lculo interrumpido.";

void put_digits(Output& out, std::string_view digits, const TurnControl& control)
{
    for (std::size_t at = 0; at < digits.size(); at += digits_piece) {
        control.check();
        out.put(digits.substr(at, digits_piece));
    }
}

// Ends the watch of a turn however the turn ends: a failure that ends the
// program leaves no status line before its own line either.
class WatchedTurn {
public:
    WatchedTurn(TurnWatch& watch, TurnControl& control, std::int64_t number)
        : watch_(watch), stoppable_(watch_.begin(control, number))
    {
    }
    ~WatchedTurn()
    {
        try {
            clear_status(false);
        } catch (...) {
            // The failure under way is the one reported.
        }
        watch_.end();
    }
    WatchedTurn(const WatchedTurn&) = delete;
    WatchedTurn& operator=(const WatchedTurn&) = delete;

    // Whether a stop may come: the watch takes Ctrl-C.
    [[nodiscard]] bool stoppable() const { return stoppable_; }

    void clear_status(bool stopped)
    {
        if (!cleared_)
            watch_.clear_status(stopped);
        cleared_ = true;
    }

private:
    TurnWatch& watch_;
    bool stoppable_;
    bool cleared_ = false;
};

// What computes and watches the long turns of one dialogue.
struct LongTurns {
    TurnWatch& watch;
    BackgroundTurn background; // waits, as the dialogue ends, for a computation given up on
};

// A result computed by GMP or the pool, which may take long enough for the
// user to stop it: what was written of it stays, and the line follows.
void put_computed_result(Output& out, LongTurns& turns, std::int64_t number, unsigned long n)
{
    // Earlier results go out before GMP is called: it may take a while, or
    // run out of memory, which ends the program inside GMP at once. Turns
    // from the table go out together.
    out.flush();
    TurnControl& control = turns.background.prepare();
    WatchedTurn turn(turns.watch, control, number);
    try {
        const auto write = [&](const Digits& digits) {
            turn.clear_status(false);
            put_result_line(out, number, "");
            put_digits(out, digits.view(), control);
        };
        // Where a stop may come, the computation goes on a thread of its
        // own, and the stop shows at once. Elsewhere the digits are written
        // as soon as they are known, before the turn gives its memory back.
        if (turn.stoppable())
            write(turns.background.compute(n));
        else
            factorial_decimal(n, control, [&](Digits&& digits) { write(digits); });
    } catch (const TurnInterrupted&) {
        turn.clear_status(true); // if no digit has gone out yet
        out.put(interrupted);
    }
}

void put_result(Output& out, LongTurns& turns, std::int64_t number)
{
    if (number > max_number) {
        out.put("\nN\xC3\xBAmero fuera de rango: el m\xC3\xA1ximo es ");
        put_decimal(out, max_number);
        out.put(".");
        return;
    }
    if (number < min_number) {
        out.put("\nN\xC3\xBAmero fuera de rango: el m\xC3\xADnimo es ");
        put_decimal(out, min_number);
        out.put(".");
        return;
    }
    // A negative number's product is the empty one.
    const auto n = number < 0 ? 0UL : static_cast<unsigned long>(number);
    if (n <= largest_tabled_factorial) {
        put_result_line(out, number, small_factorial_decimal(n));
        return;
    }
    put_computed_result(out, turns, number, n);
}

void run_turns(Input& in, Output& out, LongTurns& turns)
{
    std::int64_t number = 0;
    for (;;) {
        out.put(number_prompt);
        in.ask(Question::number);
        if (read_number(in, number) == NumberScan::end_of_input)
            break;
        in.skip_line();
        put_result(out, turns, number);
        out.put(continue_question);
        in.ask(Question::answer);
        const int answer = in.get();
        if (answer == Input::end)
            break;
        if (answer != '\n') // an empty answer line is already complete
            in.skip_line();
        if (answer == 'n' || answer == 'N')
            break;
    }
}

} // namespace

void run_dialogue(Source& source, Sink& sink)
{
    NoTurnWatch unwatched;
    run_dialogue(source, sink, unwatched);
}

void run_dialogue(Source& source, Sink& sink, TurnWatch& watch)
{
    LongTurns turns{watch, {}};
    Output out(sink);
    Input in(source, out);
    out.put(title);
    try {
        run_turns(in, out, turns);
    } catch (const WriteError&) {
        throw; // the sink has failed: nothing more can go out
    } catch (...) {
        out.flush(); // unreadable input, no memory, or a fault of our own: the results computed so far are not lost
        throw;
    }
    out.put(farewell);
    out.flush();
}
