#!/usr/bin/env bash
# Writes the example knowledge bases with the suite's own editor: each one is
# typed into the editor through a pipe (PROG, START, the statements, END) and
# stored by its SAVE.
#
#   examples/make-examples.sh [EDITOR [FOLDER]]
#
# EDITOR defaults to build/bin/editor, FOLDER to this folder. SAVE appends,
# so an earlier copy of each file is removed first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
editor=$(realpath "${1:-$here/../build/bin/editor}")
folder=${2:-$here}

# Statement entry: a keyword line, then the lines it asks for, all as typed.
statement() { printf '%s\n' "$@"; }
# A question padded to the full line, so that a shorter question written
# over a longer one on the same row leaves nothing of it behind.
question() { statement ASK "$(printf '%-38s' "$1")"; }
# A yes-or-no question and the conclusion for each answer.
yes_or_no() {
    question "$1"
    statement IF YES "$2" "$3"
}

car_program() {
    statement CLS
    statement PRINT "Welcome to the car fault adviser"
    statement ASK "Does the engine turn over?"
    statement IF NO "The starter motor works" "Check the battery"
    statement CONCLUSIONS
    statement END
}

animals_program() {
    statement PRINT "Think of an animal and answer each"
    statement PRINT "question YES or NO."
    statement PRINT "Press a key when you have one."
    statement PAUSE
    yes_or_no "Does it have fur or hair?" "It has no fur or hair" "It has fur: a mammal"
    yes_or_no "Does it have feathers?" "It has no feathers" "It has feathers: a bird"
    yes_or_no "Does it have scales?" "It has no scales" "It has scales: a fish or reptile"
    yes_or_no "Does it have a shell?" "It has no shell" "It has a shell"
    yes_or_no "Does it have more than four legs?" "It has four legs or fewer" \
        "It has many legs: insect or spider"
    yes_or_no "Does it have hooves?" "It has no hooves" "It has hooves"
    yes_or_no "Does it have stripes?" "It has no stripes" "It has stripes"
    yes_or_no "Does it have a long neck?" "It has no long neck" "It has a long neck"
    yes_or_no "Is it bigger than a person?" "It is smaller than a person" \
        "It is bigger than a person"
    statement CLS
    statement PRINT "Now a few questions on how it lives."
    statement PAUSE
    yes_or_no "Can it fly?" "It cannot fly" "It can fly"
    yes_or_no "Does it live in water?" "It lives on land" "It lives in water"
    yes_or_no "Does it lay eggs?" "It bears live young" "It lays eggs"
    yes_or_no "Does it eat meat?" "It eats no meat" "It eats meat: a hunter"
    yes_or_no "Does it eat grass?" "It does not graze" "It grazes"
    yes_or_no "Is it awake at night?" "It is awake by day" "It is awake at night"
    yes_or_no "Does it live in a herd or flock?" "It lives alone" "It lives in a herd or flock"
    yes_or_no "Is it found on a farm?" "It is a wild animal" "It is a farm animal"
    yes_or_no "Do people keep it as a pet?" "It is not a pet" "It is kept as a pet"
    statement CLS
    statement PRINT "Thank you.  Here is what I found out."
    statement PAUSE
    statement CONCLUSIONS
    statement END
}

# A decision tree, flattened: the tree of J. R. Quinlan, "Induction of
# Decision Trees", Machine Learning 1 (1986), 81-106, figure 2 (whether a
# Saturday morning suits an outdoor game), with its classes put as advice.
# Every question is asked on every run, each one saying the branch it
# belongs to; each leaf is one IF, its conclusion for a differing answer
# empty, so that a run records the one leaf its answers reach.
tennis_program() {
    statement CLS
    statement PRINT "Shall we play tennis this morning?"
    statement PRINT "Answer each question; press Enter"
    statement PRINT "where it does not apply."
    question "Outlook: SUNNY, OVERCAST or RAIN?"
    statement IF OVERCAST "" "Overcast: play"
    question "If sunny, humidity: HIGH or NORMAL?"
    statement IF HIGH "" "Sunny and humid: do not play"
    statement IF NORMAL "" "Sunny, normal humidity: play"
    question "If rain, wind: STRONG or WEAK?"
    statement IF STRONG "" "Rain and strong wind: do not play"
    statement IF WEAK "" "Rain and weak wind: play"
    statement CONCLUSIONS
    statement END
}

# A decision table, flattened: the Gregorian calendar's rule for leap
# years (the bull Inter gravissimas of 1582), as three conditions and
# their rules. The conditions are asked as one answer of three letters,
# and each column of the table, its "any" entries written out, is one IF;
# the combinations no year has get an IF of their own.
leapyear_program() {
    statement CLS
    statement PRINT "Is the year a leap year?  Is it"
    statement PRINT "divisible by 4, by 100, by 400?"
    statement PRINT "Type Y or N for each, as in YNN."
    question "By 4, by 100, by 400?"
    statement IF NNN "" "Not by 4: a common year"
    statement IF YNN "" "By 4, not by 100: a leap year"
    statement IF YYN "" "By 100, not by 400: a common year"
    statement IF YYY "" "By 400: a leap year"
    statement IF NYN "" "By 100 but not by 4: no such year"
    statement IF NNY "" "By 400 but not by 4: no such year"
    statement IF NYY "" "By 400 but not by 4: no such year"
    statement IF YNY "" "By 400, not by 100: no such year"
    statement CONCLUSIONS
    statement END
}

# Types one program into the editor and saves it as NAME.MQP in the folder.
write_with_editor() {
    local name=$1 program=$2
    rm -f "$folder/$name.MQP"
    { statement PROG START; $program; statement SAVE "$name" FINISH; } |
        (cd "$folder" && "$editor" > /dev/null)
    [ -s "$folder/$name.MQP" ] || { echo "make-examples: the editor saved no $name.MQP" >&2; exit 1; }
}

write_with_editor car car_program
write_with_editor animals animals_program
write_with_editor tennis tennis_program
write_with_editor leapyear leapyear_program
