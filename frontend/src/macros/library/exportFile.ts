// Export files: a macro's document leaves as a ".json" file named after the
// macro, where the user says in the save dialog, and comes back from a
// ".json" file the user picks. A file is checked before it reaches the back end, so
// a malformed or foreign one gets a message the user can read.
import { t } from '@/i18n'
import { dialog } from '@/shell'

const FALLBACK_FILE_NAME = 'macro'

/** The macro's name made safe as a file name, with ".json" appended. */
export function exportFileName(macroName: string): string {
  // Separators and control characters would name another folder or nothing.
  const safe = macroName.replace(/[/\\\u0000-\u001f]/g, '_').trim()
  return `${safe === '' ? FALLBACK_FILE_NAME : safe}.json`
}

/**
 * Asks where to save the document, proposing the macro's name, and writes it
 * there; answers false when the user cancelled.
 */
export async function saveExportFile(macroName: string, text: string): Promise<boolean> {
  const path = await dialog.save({
    title: t('components.macrosTable.exportTitle'),
    defaultPath: exportFileName(macroName),
    filters: [{ name: 'JSON', extensions: ['json'] }],
    contents: text,
  })
  return typeof path === 'string'
}

export type ImportKind = 'single' | 'batch'

export class ImportFileError extends Error {}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function isSingleDocument(value: unknown): boolean {
  return isRecord(value) && typeof value.name === 'string' && Array.isArray(value.actions)
}

/**
 * Whether the text is one exported macro or a batch of them; a text that is
 * not JSON, or JSON of another kind, fails with the catalogue's message.
 */
export function importKindOf(text: string): ImportKind {
  let document: unknown
  try {
    document = JSON.parse(text)
  } catch {
    throw new ImportFileError(t('components.macroActions.importInvalidJson'))
  }
  if (isSingleDocument(document)) return 'single'
  if (isRecord(document) && Array.isArray(document.macros) && document.macros.every(isSingleDocument)) return 'batch'
  throw new ImportFileError(t('components.macroActions.importNotMacro'))
}
