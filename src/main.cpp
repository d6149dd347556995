/*
 * Runs one dialogue over standard input and output, and turns a failed write or exhausted memory
 * into a report and failure_status.
 */
#include <new>

#include "console.hpp"
#include "dialogue.hpp"
#include "failure.hpp"

int main()
{
    prepare_console();
    install_gmp_memory_functions();
    StandardInput input;
    StandardOutput output;
    try {
        run_dialogue(input, output);
    } catch (const WriteError& error) {
        report_write_error(error);
        return failure_status;
    } catch (const std::bad_alloc&) {
        report_out_of_memory();
        return failure_status;
    }
    return 0;
}
