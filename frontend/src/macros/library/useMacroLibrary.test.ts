import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { i18n } from '@/i18n'
import { resetMacroTabs, useMacroTabs } from '@/macros/useMacroTabs'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { libraryBackend, storedMacro, type LibraryBackend } from './testBackend'
import { resetMacroLibrary, useMacroLibrary } from './useMacroLibrary'

let shell: FakeShell
let backend: LibraryBackend

function start(count: number, over: (i: number) => Partial<ReturnType<typeof storedMacro>> = () => ({})) {
  backend = libraryBackend(
    Array.from({ length: count }, (_, i) =>
      storedMacro(`m${i + 1}`, { name: `Macro ${i + 1}`, updated_at: 1000 + i, ...over(i) }),
    ),
  )
  shell = installFakeShell({ commands: backend.commands })
}

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  resetMacroTabs()
  resetMacroLibrary()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  shell.uninstall()
  vi.restoreAllMocks()
})

describe('useMacroLibrary', () => {
  it('pages 25 macros by 10 and refuses pages outside the list', async () => {
    start(25)
    const library = useMacroLibrary()
    await library.loadAllMacros()
    expect([library.totalItems.value, library.totalPages.value]).toEqual([25, 3])
    expect(library.macroFiles.value.map((row) => row.id)[0]).toBe('m25')
    for (const refused of [0, 4, -1, 2.5]) {
      library.changePage(refused)
      expect(library.filters.page).toBe(1)
    }
    library.changePage(3)
    expect(library.macroFiles.value.map((row) => row.name)).toEqual([
      'Macro 5',
      'Macro 4',
      'Macro 3',
      'Macro 2',
      'Macro 1',
    ])
  })

  it('keeps the page within the list when the page size grows, and takes whole sizes of at least one', async () => {
    start(25)
    const library = useMacroLibrary()
    await library.loadAllMacros()
    library.changePage(3)
    library.setPageSize(30)
    expect([library.filters.page, library.totalPages.value, library.macroFiles.value.length]).toEqual([1, 1, 25])
    library.setPageSize(7.9)
    expect(library.filters.pageSize).toBe(7)
    library.setPageSize(0)
    expect(library.filters.pageSize).toBe(1)
  })

  it('builds rows with the last run, the recent mark and the action count', async () => {
    start(5, (i) => ({ is_favorite: i === 0, actions_count: i === 1 ? 1 : (undefined as unknown as number) }))
    backend.lastRun['Macro 3'] = 4242
    const library = useMacroLibrary()
    await library.loadAllMacros()
    const rows = Object.fromEntries(library.macroFiles.value.map((row) => [row.id, row]))
    expect(library.macroFiles.value.map((row) => row.id)).toEqual(['m1', 'm5', 'm4', 'm3', 'm2'])
    expect(rows.m1).toMatchObject({ isFavorite: true, isRecent: false })
    expect(['m5', 'm4', 'm3', 'm2'].map((id) => rows[id].isRecent)).toEqual([true, true, true, false])
    expect(rows.m3.lastExecution).toBe(4242)
    expect(rows.m5.lastExecution).toBeUndefined()
    expect([rows.m2.commandCount, rows.m3.commandCount]).toEqual([1, 0])
  })

  it('searches names and tags regardless of case, from the first page, and pages what it finds', async () => {
    start(30, (i) => ({ tags: i === 0 ? 'Facturation' : '' }))
    const library = useMacroLibrary()
    await library.loadAllMacros()
    library.changePage(2)
    library.setQuery('MACRO 2')
    expect(library.filters.page).toBe(1)
    // "Macro 2" and "Macro 20" … "Macro 29".
    expect(library.totalItems.value).toBe(11)
    expect(library.totalPages.value).toBe(2)
    library.setQuery('factur')
    expect(library.macroFiles.value.map((row) => row.id)).toEqual(['m1'])
    library.setQuery('nothing like it')
    expect([library.totalItems.value, library.totalPages.value, library.macroFiles.value.length]).toEqual([0, 0, 0])
    library.setQuery('  ')
    expect(library.totalItems.value).toBe(30)
  })

  it('follows a macro deleted in another window and leaves the page it was on when that page is gone', async () => {
    start(11)
    const library = useMacroLibrary()
    useMacroTabs()
    await library.loadAllMacros()
    library.changePage(2)
    expect(library.macroFiles.value.map((row) => row.id)).toEqual(['m1'])
    backend.macros.delete('m1')
    shell.emit('macros-changed')
    await shell.flush()
    await flushPromises()
    expect(library.totalItems.value).toBe(10)
    expect(library.filters.page).toBe(1)
  })

  it('keeps the list it had and records the reason when the load fails', async () => {
    start(3)
    const library = useMacroLibrary()
    await library.loadAllMacros()
    shell.handle('get_all_macros', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    await expect(library.loadAllMacros()).rejects.toMatchObject({ message: 'database is locked' })
    expect(library.error.value).toBe('database is locked')
    expect(library.isLoading.value).toBe(false)
    expect(library.totalItems.value).toBe(3)
    shell.handle('get_all_macros', () => {
      throw {}
    })
    await expect(library.loadAllMacros()).rejects.toBeDefined()
    expect(library.error.value).toBe('Failed to load all macros')
  })
})
