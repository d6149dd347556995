/* The dialogue as plain C stdio would write it: printf, scanf, getchar and a
 * flush after each prompt. Only numbers 0 to 12 give the same output as the
 * real program. */
#include <stdio.h>

int main(void)
{
    int number = 0;
    int product;
    int counter;
    char answer = ' ';
    int c;

    printf("FACTORIAL DE UN N\xC3\x9AMERO\n");
    do {
        product = 1;
        printf("\nIntroduce un n\xC3\xBAmero: ");
        fflush(stdout);
        if (scanf("%d", &number) == EOF)
            break;
        while ((c = getchar()) != '\n' && c != EOF) {
        }
        for (counter = 1; counter <= number; ++counter)
            product *= counter;
        printf("\n%d! = %d", number, product);
        printf("\n\n\xC2\xBF"
               "Desea continuar(S/N)? ");
        fflush(stdout);
        if (scanf("%c", &answer) == EOF)
            break;
        while ((c = getchar()) != '\n' && c != EOF) {
        }
    } while (answer != 'n' && answer != 'N');
    printf("\nPrograma terminado.\n\n");
    return 0;
}
