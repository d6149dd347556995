/* The benchmark's peer for one large turn: FLINT's own factorial and decimal
 * conversion on its own threads, written with one fwrite. Built by
 * bench/run.py against the FLINT of scripts/setup-flint.sh --peer, never
 * by the project. Usage: flint_peer_factorial N THREADS */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <flint/flint.h>
#include <flint/fmpz.h>

int main(int argc, char** argv)
{
    fmpz_t product;
    char* digits;

    if (argc != 3)
        return 2;
    flint_set_num_threads((int)strtol(argv[2], NULL, 10));
    fmpz_init(product);
    fmpz_fac_ui(product, strtoul(argv[1], NULL, 10));
    digits = fmpz_get_str(NULL, 10, product);
    (void)fwrite(digits, 1, strlen(digits), stdout);
    return 0;
}
