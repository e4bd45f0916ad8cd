# ember ui if: state conditions read as a state switch reads them, listed by group, and judged against the
# bridge readings of the command line.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")

ember(2 "usage: ember ui if" ui if)
ember(2 "usage: ember ui if" ui if a=1 --reading a)
ember(2 "usage: ember ui if" ui if a=1 --reading a=x)

ember(0 "" ui if "a.b=1 2 & c.d!=0 | e.f[1]=#10" --reading a.b=2 --reading c.d=0 --reading e.f[1]=16)
expect("${OUT}" "^group 1: a.b\\[0\\] = 1 2 & c.d\\[0\\] != 0\ngroup 2: e.f\\[1\\] = 16\nholds\n$")
ember(0 "" ui if "a.b=1 2 & c.d!=0 | e.f[1]=#10" --reading a.b=2 --reading c.d=0 --reading e.f[1]=15.4 --reading e.f=16)
expect("${OUT}" "\nfails\n$")

# Readings round half away from zero; an inactive bridge and an element past the bridge's end read 0.
ember(0 "" ui if "a=3 & b=-3 & c=0" --reading a=2.5 --reading b=-2.5 --reading c=0.4999)
expect("${OUT}" "holds\n$")
ember(0 "" ui if "a[5]=0 & b=0" --reading a=7 --reading b=inactive)
expect("${OUT}" "holds\n$")
# A huge reading saturates; not a number is listed nowhere.
ember(0 "" ui if "a=2147483647 & b!=0 & c=-2147483648" --reading a=1e300 --reading b=nan --reading c=-inf)
expect("${OUT}" "holds\n$")

# The default bridge, and a bridge without UI parameter: it holds and the log says so.
ember(0 "" ui if "=3" --bridge ui.host-offline-bridge --reading ui.host-offline-bridge=3)
expect("${OUT}" "^group 1: ui.host-offline-bridge\\[0\\] = 3\nholds\n$")
ember(0 "" ui if "x.y=5 & a=1" --reading a=1)
expect("${OUT}" "log: No UIParam for x.y\nholds\n$")

# Errors of the language.
ember(1 "Condition group list cannot be empty: '\\|'" ui if "|")
ember(1 "Default bridge name is not set." ui if " | ")
ember(1 "Value list cannot be empty: ' '" ui if " | " --bridge d)
ember(1 "Condition list cannot be empty: '&'" ui if "a=1|&")
ember(1 "Invalid 'if' attribute syntax." ui if "a=1=2")
ember(1 "only allowed before the list of values: '!1'" ui if "a=!!1")
ember(1 "Invalid integer value '4294967297'" ui if "a=4294967297")
