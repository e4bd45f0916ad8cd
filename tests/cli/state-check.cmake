# The state checks of ember host-test and ember render --check-state pass on a correct plug-in and fail on a
# wrong one. With the shipped settings the plug-in's anti-denormal noise runs, seeded per instance, so a fresh
# instance in the saved state may differ by what that noise explains (1e-08 + 2^-23 of each sample) and no more;
# with the maker-wide setting "denorm-enable" at 0 the outputs must be bit-identical. Each check says which rule
# it applied. The test effect stands in for a plug-in with such noise and for one whose state loads wrong.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
set(noise_rule "within 1e-08 \\+ 2\\^-23 of each sample \\(the anti-denormal noise is on, seeded per instance: \"denorm-enable\" is 1\\)")
set(exact_rule "bit for bit \\(the anti-denormal noise is off: \"denorm-enable\" is 0\\)")

# A settings folder of its own with nothing in it: the shipped settings, the noise on. (Under wine the
# prefix's application data is the settings folder; it is not touched here, so the check runs natively only.)
if(EMULATOR)
  return()
endif()
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")

# The plug-in as the README runs it.
ember(0 "" host-test "${PLUGIN}")
expect("${OUT}" "\nok   the fresh instance renders (bit-identical output|the same output, largest difference [0-9.e-]+); checked: ${noise_rule}\n")
expect("${OUT}" "\npassed: 0 check\\(s\\) failed\n")
ember(0 "" render --program 3 --check-state --out-dir "${WORK}/r")
expect("${OUT}" "\n  state round trip: [0-9]+ bytes, fresh instance renders [^\n]*; checked: ${noise_rule}\n")

# The test effect with noise of its own passes within the bound; with a program blob that loads the gain
# 0.00036 dB off it fails, both in host-test and in render.
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config" "TEST_EFFECT_FAULT=noise")
ember(0 "" host-test "${TEST_EFFECT}")
expect("${OUT}" "\nok   the fresh instance renders the same output, largest difference [0-9.e-]+; checked: ${noise_rule}\n")
ember(0 "" render --plugin "${TEST_EFFECT}" --program Quiet --check-state --out-dir "${WORK}/noise")
expect("${OUT}" "fresh instance renders the same output, largest difference [0-9.e-]+; checked: ${noise_rule}\n")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config" "TEST_EFFECT_FAULT=state")
ember(1 "" host-test "${TEST_EFFECT}")
expect("${OUT}" "\nFAIL the fresh instance renders different output, largest difference [0-9.e-]+; checked: ${noise_rule}\n")
ember(1 "the fresh instance with the saved state rendered different samples \\(first beyond the bound at frame [0-9]+ of channel 0, largest difference [0-9.e-]+\\); checked: ${noise_rule}"
      render --plugin "${TEST_EFFECT}" --program Quiet --check-state --out-dir "${WORK}/state")

# "denorm-enable" 0 in the settings folder: bit for bit, so the noisy test effect fails and the plug-in, whose
# noise is off now, passes.
set(folder "${WORK}/config/Tarnwell/Audio Plug-Ins")
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND ${PYTHON3} -c "import struct,sys; open(sys.argv[1],'wb').write(struct.pack('<I',1)+b'0')"
                "${WORK}/denorm-off" RESULT_VARIABLE code)
ember(0 "" block pack --id dstr "${WORK}/denorm-off" "${folder}/denorm-enable")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config" "TEST_EFFECT_FAULT=noise")
ember(1 "" host-test "${TEST_EFFECT}")
expect("${OUT}" "\nFAIL the fresh instance renders different output, largest difference [0-9.e-]+; checked: ${exact_rule}\n")
set(EMBER_ENV "XDG_CONFIG_HOME=${WORK}/config")
ember(0 "" host-test "${PLUGIN}")
expect("${OUT}" "\nok   the fresh instance renders bit-identical output; checked: ${exact_rule}\n")
ember(0 "" render --program 3 --check-state --out-dir "${WORK}/r0")
expect("${OUT}" "\n  state round trip: [0-9]+ bytes, fresh instance renders bit-identical output; checked: ${exact_rule}\n")
