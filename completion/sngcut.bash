# bash completion for sngcut: its options, file names for the source, folders after -o.

_sngcut() {
  # One line per option: its short form, its long form ("-" where it has none) and what it
  # takes: "-" nothing, "dir" a folder, "file" a file, "number" a number, "list" a list of song
  # numbers, or the few values it takes between bars ("wav|flac"), offered after its "=". Made
  # from src/cli/option_rules.cpp (see CONTRIBUTING.md): edit it there.
  local -a table=(
    "-o --output-dir dir"
    "-s --min-size number"
    "- --keep-apart -"
    "- --songs list"
    "-r --recursive -"
    "-n --list -"
    "- --no-clobber -"
    "-q --quiet -"
    "-m --midi -"
    "- --gm -"
    "- --gs -"
    "- --loops number"
    "- --audio wav|flac|ogg|opus|mp3|vgm"
    "- --synth soundfont|adlib"
    "- --bank file"
    "- --opl 2|3"
    "- --soundfont file"
    "- --fade number"
    "- --intro-loop -"
    "- --playlist -"
    "- --quality number"
    "- --max-length number"
    "-a --all -"
    "- --raw -"
    "- --formats list"
    "-j --json -"
    "-v --verbose -"
    "-T --threads number"
    "- --progress -"
    "- --no-progress -"
    "-h --help -"
    "-V --version -"
  )

  local -a names=()
  local -A takes=()
  local line short long what
  for line in "${table[@]}"; do
    read -r short long what <<<"$line"
    [[ $short != - ]] && names+=("$short") && takes[$short]=$what
    if [[ $long != - ]]; then
      takes[$long]=$what
      # One with a few values is offered as "--audio=", its values to follow.
      if [[ $what == *'|'* ]]; then names+=("$long="); else names+=("$long"); fi
    fi
  done

  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local option="" options_over=""
  # bash splits "--output-dir=DIR" at the "=", into "--output-dir", "=" and "DIR".
  if [[ $cur == = ]]; then
    option=$prev cur=""
  elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  else
    # Options come anywhere among the operands and end at "--"; one that takes an argument
    # (alone, or last in a cluster such as -nqo) takes the next word.
    local i j word
    for ((i = 1; i < COMP_CWORD; i++)); do
      word=${COMP_WORDS[i]}
      if [[ -n $option ]]; then
        option=""
      elif [[ $word == = ]]; then
        ((i++)) # the argument after "--output-dir="
      elif [[ $word == -- ]]; then
        options_over=1
        break
      elif [[ $word == --* ]]; then
        [[ ${COMP_WORDS[i + 1]} != = && ${takes[$word]:--} != - ]] && option=$word
      elif [[ $word == -?* ]]; then
        for ((j = 1; j < ${#word}; j++)); do
          if [[ ${takes[-${word:j:1}]:--} != - ]]; then
            ((j == ${#word} - 1)) && option=-${word:j:1}
            break
          fi
        done
      fi
    done
  fi

  COMPREPLY=()
  # Names of files are quoted as file names are (and folders given their "/") only where file
  # names are offered: readline would quote the "=" of "--audio=" too, leaving "--audio\=", on
  # which nothing follows.
  case ${option:+${takes[$option]}} in
    dir)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      compopt -o filenames 2>/dev/null
      ;;
    file)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      compopt -o filenames 2>/dev/null
      ;;
    *'|'*) mapfile -t COMPREPLY < <(compgen -W "${takes[$option]//|/ }" -- "$cur") ;;
    ?*) ;; # a number or a list: nothing to offer
    *)
      if [[ -z $options_over && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${names[*]}" -- "$cur")
        # "--audio=" is completed with its value to come, not a space.
        [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
      else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
      fi
      ;;
  esac
}

complete -F _sngcut sngcut
