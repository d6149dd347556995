#!/usr/bin/env bash
# The facts said in several places agree with the one CMakeLists.txt sets:
# the largest number taken and the version, in the README's text and
# examples and in the messages the tests expect. (The program, its usage
# text, the manual page and the package description are made from it.)
# Usage: facts_test.sh MAX_NUMBER VERSION SOURCE_DIR
set -euo pipefail

max=$1 version=$2 source=$3
# Every disagreement is named before the test fails.
failed=0
disagrees() {
    echo "facts: $*" >&2
    failed=1
}

# shellcheck source=test/support/messages.sh
source "$source/test/support/messages.sh"
[ "$message_above_range" = "Número fuera de rango: el máximo es $max." ] ||
    disagrees "test/support/messages.sh: '$message_above_range' does not name $max"

# The README with its lines joined, so that a phrase may wrap.
readme=$(tr -s ' \n' '  ' <"$source/README.md")
for phrase in "from 0 to $max:" "A number above $max gets \`Número fuera de rango: el máximo es $max.\`"; do
    grep -qF -- "$phrase" <<<"$readme" || disagrees "README.md does not say '$phrase'"
done
while read -r named; do
    [ "$named" = "$version" ] || disagrees "README.md names version $named, not $version"
done < <(grep -oE 'factorial[_-][0-9]+\.[0-9]+\.[0-9]+[_-](amd64|win64)' "$source/README.md" |
    sed -E 's/^factorial[_-]//; s/[_-](amd64|win64)$//')
grep -qF "factorial_${version}_amd64.deb" "$source/README.md" || disagrees "README.md names no .deb of $version"

# shellcheck source=test/support/test_helpers.sh
source "$source/test/support/test_helpers.sh"
[ "$failed" = 0 ] || fail "facts: the copies above disagree"
echo "facts: passed"
