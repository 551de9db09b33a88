// What a task runs: a stored macro by its id, or a macro file by its path.
// The target is told by what it is (one of the library's ids or not), never by
// its shape: a path such as /home/u/my-macros/a.json is a file.
import { executeMacroByIdNoHistory, executeMacroFile } from '@/services/api/execution'
import { MacroDatabase } from '@/macros/MacroDatabase'

export type TargetKind = 'macro' | 'file'

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i

/** Looks the target up among the stored macros; when the library cannot be read, an id-shaped text counts as an id. */
export async function targetKind(target: string): Promise<TargetKind> {
  try {
    const macros = await MacroDatabase.getAllMacros()
    return (Array.isArray(macros) ? macros : []).some((macro) => macro.id === target) ? 'macro' : 'file'
  } catch (error) {
    console.warn('Failed to read the macro library, guessing the target kind:', error)
    return UUID.test(target) ? 'macro' : 'file'
  }
}

/** Resolves when the macro has run to its end, rejects with its failure. */
export async function runTarget(target: string): Promise<void> {
  try {
    if ((await targetKind(target)) === 'macro') await executeMacroByIdNoHistory(target)
    else await executeMacroFile(target)
  } catch (error) {
    console.error(`Error executing macro ${target}:`, error)
    throw error
  }
}
