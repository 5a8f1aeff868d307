# Turns `fruitgame --help` into the manual page fruitgame(6), so that the page and the help
# come from the one flag table: the first paragraph is the description, each block of flag
# lines ("  --flag VALUES   what it does") a list of options under the heading before it,
# the paragraph that starts "Exit status:" the exit status, the rest the files.
# Run as: awk -v version="fruitgame 0.1" -f manpage.awk help.txt
function esc(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  if (s ~ /^[.']/) s = "\\&" s
  return s
}
function flag(line,    head, help, name, values) {
  sub(/^  /, "", line)
  head = line
  sub(/   */, "\001", head)
  split(head, part, "\001")
  help = part[2]
  name = part[1]
  values = ""
  if (index(name, " ")) {
    values = substr(name, index(name, " ") + 1)
    name = substr(name, 1, index(name, " ") - 1)
  }
  print ".TP"
  if (values != "") print ".BI \"" esc(name) " \" \"" esc(values) "\""
  else print ".B " esc(name)
  print esc(help)
}
BEGIN {
  print ".TH FRUITGAME 6 \"\" \"" esc(version) "\" \"Games\""
  print ".SH NAME"
  print "fruitgame \\- slice the fruit thrown across the screen, an arcade game"
  print ".SH SYNOPSIS"
  print ".B fruitgame"
  print "[\\fIFLAG\\fR]..."
  section = "start"
}
/^usage:/ { next }
/^  --/ {
  if (section != "options") {
    if (!options) print ".SH OPTIONS"
    options = 1
    if (heading != "") print ".SS \"" esc(heading) "\""
    section = "options"
  }
  flag($0)
  next
}
/^$/ {
  if (section == "start") section = "after-description"
  else if (section == "options") section = "between"
  else if (section == "tail") print ".PP"
  next
}
{
  if (section == "start") {
    if (!described) print ".SH DESCRIPTION"
    described = 1
    print esc($0)
  } else if (section == "between" || section == "after-description") {
    # A line after a block of flags: the next block's heading, or the closing paragraphs.
    if ($0 ~ /:$/) {
      heading = $0
      sub(/:$/, "", heading)
      next
    }
    section = "tail"
    print ".SH FILES"
    print esc($0)
  } else if (section == "tail") {
    if ($0 ~ /^Exit status:/) {
      print ".SH \"EXIT STATUS\""
      sub(/^Exit status: */, "")
    }
    print esc($0)
  }
}
END {
  print ".SH SEE ALSO"
  print "The game's README and docs/formats.md (the script format, the saved settings and the"
  print "host settings) in its source tree."
}
