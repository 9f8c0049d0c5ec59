# The layers of src/, lowest first. A file may include its own layer and
# any lower one; terminal, door and web are fronts side by side, and no
# front includes another. board (the handlers of the server's routes, which
# use the inbox) sits beside shell. The files at the top of src/ are the
# program.
set(KVR_LAYERS platform terminal door web screen form output shell board program)
set(KVR_LAYER_RANK_platform 0)
set(KVR_LAYER_RANK_terminal 1)
set(KVR_LAYER_RANK_door 1)
set(KVR_LAYER_RANK_web 1)
set(KVR_LAYER_RANK_screen 2)
set(KVR_LAYER_RANK_form 3)
set(KVR_LAYER_RANK_output 4)
set(KVR_LAYER_RANK_shell 5)
set(KVR_LAYER_RANK_board 5)
set(KVR_LAYER_RANK_program 6)
