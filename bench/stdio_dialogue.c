/* The dialogue as plain C stdio would write it: printf, scanf, getchar and a
 * flush after each prompt. Only numbers 0 to 12 give the same output as the
 * real program. */
#include <stdio.h>

static void discard_line(void)
{
    int c;
    do
        c = getchar();
    while (c != '\n' && c != EOF);
}

int main(void)
{
    int number = 0;
    char answer = ' ';

    (void)printf("FACTORIAL DE UN N\xC3\x9AMERO\n");
    do {
        int product = 1;
        (void)printf("\nIntroduce un n\xC3\xBAmero: ");
        (void)fflush(stdout);
        if (scanf("%d", &number) == EOF) /* NOLINT(cert-err34-c): plain "%d" is what this yardstick measures */
            break;
        discard_line();
        for (int counter = 1; counter <= number; ++counter)
            product *= counter;
        (void)printf("\n%d! = %d", number, product);
        (void)printf("\n\n\xC2\xBF"
                     "Desea continuar(S/N)? ");
        (void)fflush(stdout);
        if (scanf("%c", &answer) == EOF)
            break;
        discard_line();
    } while (answer != 'n' && answer != 'N');
    (void)printf("\nPrograma terminado.\n\n");
    return 0;
}
