# The program's outside input: the hand-over record and the command line with the data-folder
# choice.
nuv_add_fuzz(fuzz_handover SOURCES fuzz_handover.cpp "${NUV_ROOT}/app/core/handover.cpp")
nuv_add_fuzz(fuzz_command_line SOURCES fuzz_command_line.cpp "${NUV_ROOT}/app/core/command_line.cpp"
  "${NUV_ROOT}/app/core/data_folder.cpp")
