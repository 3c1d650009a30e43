/* What makes a save state this build's: the words of its header that name the generated
 * code and the runtime's data layout. The game program writes them and the launcher's
 * save-state trial compares and restamps them, so both read them from here. */
#ifndef MORVELANT_STATE_BUILD_IDENTITY_H
#define MORVELANT_STATE_BUILD_IDENTITY_H

#define SAVESTATE_ABI_TAG 35u
#define SAVESTATE_CODEGEN_VERSION 18u
/* The generated code's hash before the game layer's alias (vantorque_codegen_hash_alias)
 * gives the value written at offset 16. */
#define SAVESTATE_CODEGEN_HASH 0x7A3C91E6u

#endif
