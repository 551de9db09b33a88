// Adding an example macro to the library, and knowing which ones are there.
import { MacroDatabase } from '@/macros/MacroDatabase'
import { t } from '@/i18n'
import { buildExampleFile, exampleFileToRecords, hasExampleTag, type MacroExample } from './macroExamples'

export interface LibraryMacro {
  id: string
  tags: string
}

/** The stored macros, as far as the examples need them; none when the library cannot be read. */
export async function loadLibrary(): Promise<LibraryMacro[]> {
  try {
    const stored = await MacroDatabase.getAllMacros()
    return Array.isArray(stored) ? stored.map((m) => ({ id: m.id, tags: m.tags ?? '' })) : []
  } catch (error) {
    console.warn('Failed to load the macro library:', error)
    return []
  }
}

/** The first macro of the library (in its order) that was made from this example. */
export function addedMacroId(library: readonly LibraryMacro[], exampleId: string): string | undefined {
  return library.find((macro) => hasExampleTag(macro.tags, exampleId))?.id
}

/** Stores the example as a new macro, in one step, and gives its id. */
export async function addExample(example: MacroExample): Promise<{ id: string; name: string }> {
  const file = buildExampleFile(example, (key) => t(key))
  const { macro, actions } = exampleFileToRecords(file, { newId: () => crypto.randomUUID(), now: Date.now() })
  // The client announces the new macro to the other windows (the overlay's list).
  const id = await MacroDatabase.saveMacroWithActions(macro, actions)
  return { id: typeof id === 'string' && id ? id : macro.id, name: file.name }
}
