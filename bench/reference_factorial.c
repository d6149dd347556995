/* The floor for one large turn: GMP's own factorial and decimal conversion,
 * written with one fwrite. Usage: reference_factorial N */
#include <stdio.h>
#include <stdlib.h>

#include <gmp.h>

int main(int argc, char** argv)
{
    mpz_t product;
    char* digits;
    size_t size;

    if (argc != 2)
        return 2;
    mpz_init(product);
    mpz_fac_ui(product, strtoul(argv[1], NULL, 10));
    digits = mpz_get_str(NULL, 10, product);
    for (size = 0; digits[size] != '\0'; ++size) {
    }
    (void)fwrite(digits, 1, size, stdout);
    return 0;
}
