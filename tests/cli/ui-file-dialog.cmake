# ember ui file-dialog: one request of a headless view answered from the command line in place of the user;
# what the dialog was given, and the attributes of the result event the view's listeners hear.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
fresh_work()

ember(2 "usage: ember ui file-dialog" ui file-dialog)
ember(2 "usage: ember ui file-dialog" ui file-dialog --mode print)
# A remembered folder only in a settings folder of the caller's.
ember(2 "usage: ember ui file-dialog" ui file-dialog --mode open --folder-item defpath-bank)

# A save name loses the characters no file name may hold.
ember(0 "" ui file-dialog --mode save --name "a/b*c?" --cancel --show-request)
expect("${OUT}" "\nname a b c  \\(519 characters allowed\\)\n")
expect("${OUT}" "\nno result\n$")

# One filter: its text, its index, and its extension for a bare name.
ember(0 "" ui file-dialog --mode save --filter "cbf=Compressed bank files" --answer "D:\\Presets\\Mine" --show-request)
expect("${OUT}" "\nfilter Compressed bank files \\(\\*\\.cbf\\)\\|\\*\\.cbf\\|\\|\nfilter-index 1\n")
expect("${OUT}" "\nextension=cbf\nfilename=Mine.cbf\npath=D:/Presets/\n")
ember(0 "" ui file-dialog --mode open --filter "cbf=Compressed bank files" --filter "cpf=Compressed preset files"
      --default-ext cpf --cancel --show-request)
expect("${OUT}" "\nfilter-index 2\n")

ember(0 "" ui file-dialog --mode open --answer "D:\\Presets\\My.cbf")
expect("${OUT}" "^event-name=file-chosen\nextension=cbf\nfilename=My.cbf\npath=D:/Presets/\nsender=view\n$")
ember(0 "" ui file-dialog --mode save --default-ext cpf --answer "D:\\Presets\\Mine")
expect("${OUT}" "\nextension=cpf\nfilename=Mine.cpf\n")
ember(0 "" ui file-dialog --mode open --multi --default-ext cbf --answer "D:\\P" --answer a.cbf --answer b)
expect("${OUT}" "\nextension1=cbf\nextension2=cbf\nfilecount=2\nfilename1=a.cbf\nfilename2=b.cbf\npath=D:/P/\n")
ember(0 "" ui file-dialog --mode open --multi --answer "D:\\P\\a.cbf")
expect("${OUT}" "\nextension1=cbf\nfilecount=1\nfilename1=a.cbf\npath=D:/P/\n")
ember(0 "" ui file-dialog --mode folder --answer "D:\\Presets")
expect("${OUT}" "\nextension=\nfilename=\npath=D:/Presets\n")

# The folder item steers the next request, whatever its own folder says; "." is no start folder.
set(settings --settings "${WORK}/settings" --folder-item defpath-bank)
ember(0 "" ui file-dialog --mode open ${settings} --folder . --answer "D:\\Presets\\My.cbf" --show-request)
expect("${OUT}" "\nno start-folder\n")
ember(0 "" ui file-dialog --mode open ${settings} --folder "E:/Elsewhere" --cancel --show-request)
expect("${OUT}" "\nstart-folder D:/Presets/\n")
ember(0 "" ui file-dialog --mode folder ${settings} --cancel --show-request)
expect("${OUT}" "\nselected-folder D:\\\\Presets\\\\\n")

# A cancel leaves nothing; a dialog that failed says why. Without an answer the headless build has no dialog
# to show and takes it as a cancel (the Windows build shows the system's dialog: tests/e2e).
ember(0 "" ui file-dialog --mode open --cancel)
expect("${OUT}" "^no result\n$")
if(NOT EMULATOR)
  ember(0 "" ui file-dialog --mode open)
  expect("${OUT}" "^no result\n$")
endif()
ember(0 "" ui file-dialog --mode open --fail 12290)
expect("${OUT}" "^log: The file dialog failed \\(error 12290\\)\\.\n")
expect("${OUT}" "\nno result\n$")
