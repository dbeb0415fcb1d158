# Lays out the portable data folder "Halvik" beside the program.
# Called with -DSOURCE=<repo data/Halvik> -DDEST=<folder beside the executable> -DVERSION=<banben>,
# and optionally -DTRANSLATIONS=<Qt .qm files to ship in translations/>.
# An existing config.ini keeps every setting of the user; only its banben is brought to
# this build's version (added when missing), so a newer build never reports itself old.
foreach(var SOURCE DEST VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "LayoutDataFolder: ${var} not set")
  endif()
endforeach()

file(MAKE_DIRECTORY "${DEST}" "${DEST}/SkinH" "${DEST}/ku" "${DEST}/ku/Wenjian")
file(GLOB skins LIST_DIRECTORIES false "${SOURCE}/SkinH/*")
if(skins)
  file(COPY ${skins} DESTINATION "${DEST}/SkinH")
endif()
if(TRANSLATIONS)
  file(COPY ${TRANSLATIONS} DESTINATION "${DEST}/translations")
endif()
set(config "${DEST}/config.ini")
if(NOT EXISTS "${config}")
  # Plain ASCII, so it is valid GBK as it stands.
  file(WRITE "${config}" "[Halvik]\r\nbanben=${VERSION}\r\n")
else()
  # file(READ) drops the CRs; lines are written back ending in CR LF, as the program writes them.
  file(READ "${config}" text)
  set(key "[Bb][Aa][Nn][Bb][Ee][Nn][ \t]*=[^\n]*")
  if(text MATCHES "(^|\n)[ \t]*${key}")
    string(REGEX REPLACE "(^|\n)([ \t]*)${key}" "\\1\\2banben=${VERSION}" updated "${text}")
  elseif(text MATCHES "\\[[ \t]*[Hh][Aa][Ll][Vv][Ii][Kk][ \t]*\\][^\n]*\n")
    string(REGEX REPLACE "(\\[[ \t]*[Hh][Aa][Ll][Vv][Ii][Kk][ \t]*\\][^\n]*\n)"
           "\\1banben=${VERSION}\n" updated "${text}")
  else()
    set(updated "${text}\n[Halvik]\nbanben=${VERSION}\n")
  endif()
  if(NOT updated STREQUAL text)
    string(REPLACE "\n" "\r\n" updated "${updated}")
    file(WRITE "${config}" "${updated}")
  endif()
endif()
