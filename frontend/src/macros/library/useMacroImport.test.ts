import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { i18n } from '@/i18n'
import { resetMacroTabs } from '@/macros/useMacroTabs'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { libraryBackend, storedMacro } from './testBackend'
import { resetMacroLibrary, useMacroLibrary } from './useMacroLibrary'
import { useMacroImport } from './useMacroImport'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn(), reportError: vi.fn() }))
import { reportError, showNotification } from '@/services/toasts'

let shell: FakeShell
const file = (text: string) => new File([text], 'macro.json', { type: 'application/json' })
const single = (name: string) => ({ actions: [], graph: null, metadata: { velto_export_version: '1.0' }, name })

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  resetMacroTabs()
  resetMacroLibrary()
  vi.mocked(showNotification).mockClear()
  vi.mocked(reportError).mockClear()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  shell = installFakeShell({ commands: libraryBackend([storedMacro('a')]).commands })
})
afterEach(() => {
  shell.uninstall()
  vi.restoreAllMocks()
})

describe('importing a file', () => {
  it.each([
    ['{"name": "X", "actions": [', "Ce fichier n'est pas un fichier JSON valide : rien n'a été importé."],
    ['{"id": 4, "tasks": []}', "Ce fichier n'est pas une macro exportée : rien n'a été importé."],
  ])('refuses %j without sending it', async (text, message) => {
    await expect(useMacroImport().importFile(file(text))).resolves.toEqual([])
    expect(shell.callsOf('import_macro_from_json')).toHaveLength(0)
    expect(shell.callsOf('import_multiple_macros_from_json')).toHaveLength(0)
    expect(vi.mocked(showNotification)).toHaveBeenCalledWith(message, 'error')
  })

  it('stores one exported macro and shows it in the library at once', async () => {
    const library = useMacroLibrary()
    await library.loadAllMacros()
    const ids = await useMacroImport().importFile(file(JSON.stringify(single('Rapport'))))
    expect(ids).toHaveLength(1)
    expect(library.macroFiles.value.map((row) => row.name)).toContain('Rapport')
    expect(vi.mocked(showNotification)).toHaveBeenCalledWith('La macro « Rapport » a été importée', 'success')
  })

  it('stores a batch through the batch command', async () => {
    const text = JSON.stringify({ macros: [single('Un'), single('Deux')], metadata: { count: 2 } })
    await expect(useMacroImport().importFile(file(text))).resolves.toHaveLength(2)
    expect(shell.callsOf('import_multiple_macros_from_json')).toEqual([{ jsonContent: text }])
    expect(vi.mocked(showNotification)).toHaveBeenCalledWith('2 macros importées', 'success')
  })

  it('reports what the back end refuses', async () => {
    shell.handle('import_macro_from_json', () => {
      throw { category: 'invalid_parameters', message: "Missing or invalid 'actions' field" }
    })
    await expect(useMacroImport().importFile(file(JSON.stringify(single('X'))))).resolves.toEqual([])
    expect(vi.mocked(reportError)).toHaveBeenCalledWith(
      expect.objectContaining({ message: "Missing or invalid 'actions' field" }),
      'Error importing macro',
    )
  })
})
