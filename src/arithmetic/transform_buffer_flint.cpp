// FLINT's transform's own context (fft_small.h), whose inline vector code
// needs x86-64-v3: this file alone is compiled for it (CMakeLists.txt), and
// is called only after a product by the transform, on a CPU that has it.
#include "transform_buffer.hpp"

#include <flint/fft_small.h>

// FLINT's own mark of a thread whose transform context has been made
// (fft_small/default_ctx.c), which fft_small.h leaves out.
extern "C" FLINT_TLS_PREFIX int default_mpn_ctx_initialized; // NOLINT: FLINT's name

void give_back_transform_buffer(std::size_t kept_bytes)
{
    // The calling thread's context, made by its product just now: this does
    // not make one.
    mpn_ctx_struct* context = get_default_mpn_ctx();
    if (context->buffer_alloc <= kept_bytes)
        return;
    flint_aligned_free(context->buffer);
    context->buffer = nullptr;
    context->buffer_alloc = 0;
}

void give_back_any_transform_buffer()
{
    if (default_mpn_ctx_initialized != 0)
        give_back_transform_buffer(0);
}
