#include <cstddef>
#include <exception>
#include <new>
#include <string_view>

#include "command_line.hpp"
#include "console.hpp"
#include "dialogue.hpp"
#include "failure.hpp"
#include "fast_multiply.hpp"
#include "stack_reserve.hpp"
#include "standard_streams.hpp"
#include "system_io.hpp"

namespace {

// Output that cannot be written, input that cannot be read, memory that runs out, or a fault of the
// program's own ends it with one line on standard error and status 1.
template <typename Work> int reporting_failures(Work work)
{
    try {
        work();
    } catch (const WriteError& error) {
        report_write_error(error);
        return failure_status;
    } catch (const ReadError& error) {
        report_read_error(error);
        return failure_status;
    } catch (const std::bad_alloc&) {
        report_out_of_memory();
        return failure_status;
    } catch (const std::exception& error) {
        report_internal_error(error.what());
        return failure_status;
    } catch (...) {
        report_internal_error("excepci\xC3\xB3n desconocida");
        return failure_status;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string_view reply = command_line_reply(argc, argv);
    if (!reply.empty()) {
        use_utf8_console(); // for the accents; the screen stays as it is
        return reporting_failures([reply] { StandardOutput().write(reply.data(), reply.size()); });
    }
    if (const StartLimit limit = reserve_stack(); limit.kind != StartLimit::Kind::none) {
        report_small_limit(limit);
        return failure_status;
    }
    prepare_console();
    enlarge_output_pipe();
    install_gmp_memory_functions();
    install_multiply_memory_functions(checked_allocation());
    return reporting_failures([] { with_standard_streams(run_dialogue); });
}
