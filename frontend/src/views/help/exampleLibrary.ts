// Adding an example macro to the library, and knowing which ones are there.
import { emit } from '@/shell'
import * as macrosApi from '@/services/api/macros'
import { t } from '@/i18n'
import { buildExampleFile, exampleFileToRecords, hasExampleTag, type MacroExample } from './macroExamples'

export interface LibraryMacro {
  id: string
  tags: string
}

/** The stored macros, as far as the examples need them; none when the library cannot be read. */
export async function loadLibrary(): Promise<LibraryMacro[]> {
  try {
    const stored = await macrosApi.getAllMacros()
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
  const id = await macrosApi.saveMacroWithActions(macro, actions)
  // Other windows (the overlay's macro list) reload on this; a lost event is harmless.
  emit('macros-changed').catch(() => {})
  return { id: typeof id === 'string' && id ? id : macro.id, name: file.name }
}
