import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { MacroDatabase } from './MacroDatabase'
import { installFakeLibrary, type FakeLibrary } from './testing/fakeLibrary'

let shell: FakeShell
let library: FakeLibrary

beforeEach(() => {
  shell = installFakeShell()
  library = installFakeLibrary(shell)
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  vi.restoreAllMocks()
  shell.uninstall()
})

const announcements = () => shell.callsOf('plugin:event|emit').filter((call) => call.event === 'macros-changed').length

describe('MacroDatabase read-modify-write changes', () => {
  it('keeps both of two changes of one macro made at once', async () => {
    library.add({ id: 'm', name: 'Backup', execution_count: 4 })
    await Promise.all([
      MacroDatabase.toggleFavorite('m'),
      MacroDatabase.incrementExecutionCount('m'),
      MacroDatabase.toggleEnabled('m'),
      MacroDatabase.incrementExecutionCount('m'),
    ])
    expect(library.stored('m')).toMatchObject({ is_favorite: true, is_enabled: false, execution_count: 6 })
  })

  it('goes on with the next change of the macro after one fails', async () => {
    library.add({ id: 'm', name: 'Backup' })
    let refuse = true
    shell.handle('update_macro', ({ macroData }) => {
      if (refuse) {
        refuse = false
        throw { category: 'system_error', message: 'database is locked' }
      }
      library.macros.set('m', macroData as never)
      return null
    })
    const [first, second] = await Promise.allSettled([
      MacroDatabase.toggleFavorite('m'),
      MacroDatabase.toggleFavorite('m'),
    ])
    expect(first).toMatchObject({ status: 'rejected', reason: { message: 'database is locked' } })
    expect(second.status).toBe('fulfilled')
    expect(library.stored('m')?.is_favorite).toBe(true)
  })

  it('does not hold one macro back behind a change of another', async () => {
    library.add({ id: 'slow', name: 'Slow' })
    library.add({ id: 'fast', name: 'Fast' })
    let release: () => void = () => {}
    const gate = new Promise<void>((resolve) => (release = resolve))
    shell.handle('get_macro_with_actions', async ({ macroId }) => {
      if (macroId === 'slow') await gate
      return { macro_info: library.stored(String(macroId)), actions: [] }
    })
    const slow = MacroDatabase.toggleFavorite('slow')
    await MacroDatabase.toggleFavorite('fast')
    expect(library.stored('fast')?.is_favorite).toBe(true)
    expect(library.stored('slow')?.is_favorite).toBe(false)
    release()
    await slow
    expect(library.stored('slow')?.is_favorite).toBe(true)
  })

  it('marks a macro as opened without changing its update time', async () => {
    library.add({ id: 'm', name: 'Backup', updated_at: 42 })
    await MacroDatabase.updateLastOpened('m')
    expect(library.stored('m')).toMatchObject({ updated_at: 42 })
    expect(library.stored('m')?.last_opened).toBeGreaterThan(42)
  })

  it('writes nothing and announces nothing when the read fails', async () => {
    await expect(MacroDatabase.toggleFavorite('gone')).rejects.toMatchObject({ message: 'Macro not found' })
    expect(shell.callsOf('update_macro')).toEqual([])
    expect(announcements()).toBe(0)
    expect(console.error).toHaveBeenCalledWith('Error toggling favorite:', {
      category: 'element_not_found',
      message: 'Macro not found',
    })
  })
})

describe('MacroDatabase announcements', () => {
  const macro = () => library.stored('m')!

  it.each([
    ['createMacro', () => MacroDatabase.createMacro({ ...macro(), id: 'n' }), 1],
    ['duplicateMacro', () => MacroDatabase.duplicateMacro('m', 'Copy'), 1],
    ['updateMacro', () => MacroDatabase.updateMacro(macro()), 1],
    ['deleteMacro', () => MacroDatabase.deleteMacro('m'), 1],
    ['saveMacroWithActions', () => MacroDatabase.saveMacroWithActions(macro(), []), 1],
    ['saveMacroActions', () => MacroDatabase.saveMacroActions('m', []), 1],
    ['updateMacroShortcut', () => MacroDatabase.updateMacroShortcut('m', 'Ctrl+K', 'instant'), 1],
    ['toggleFavorite', () => MacroDatabase.toggleFavorite('m'), 1],
    ['updateMacroIcon', () => MacroDatabase.updateMacroIcon('m', 'StarIcon', 'red'), 0],
    ['importMacroFromJson', () => MacroDatabase.importMacroFromJson('{}'), 0],
    ['getAllMacros', () => MacroDatabase.getAllMacros(), 0],
  ])('%s sends "macros-changed" %i time(s)', async (_, run, count) => {
    library.add({ id: 'm', name: 'Backup' })
    shell.handle('import_macro_from_json', () => 'imported')
    await run()
    await shell.flush()
    expect(announcements()).toBe(count)
  })

  it('announces nothing when the command fails, and passes its error on', async () => {
    shell.handle('delete_macro', () => {
      throw { category: 'system_error', message: 'disk I/O error' }
    })
    await expect(MacroDatabase.deleteMacro('m')).rejects.toEqual({
      category: 'system_error',
      message: 'disk I/O error',
    })
    expect(announcements()).toBe(0)
  })
})

describe('MacroDatabase reads', () => {
  it('lists macros opened at least once, newest first, ten by default', async () => {
    library.add({ id: 'never', name: 'never', last_opened: null })
    library.add({ id: 'negative', name: 'negative', last_opened: -1 })
    for (let i = 0; i < 12; i++) library.add({ id: `o${i}`, name: `opened ${i}`, last_opened: 100 + i })
    const recent = await MacroDatabase.getRecentlyOpened()
    expect(recent.map((m) => m.id)).toEqual(['o11', 'o10', 'o9', 'o8', 'o7', 'o6', 'o5', 'o4', 'o3', 'o2'])
    expect((await MacroDatabase.getRecentlyOpened(2)).map((m) => m.id)).toEqual(['o11', 'o10'])
  })

  it.each([
    ['BACK', ['backup']],
    ['kup', ['backup']],
    ['daily', ['backup', 'report']],
    ['nothing', []],
  ])('searching %s finds %o in names or tags, whatever the case', async (query, expected) => {
    library.add({ id: 'backup', name: 'Nightly Backup', tags: 'Daily' })
    library.add({ id: 'report', name: 'Report', tags: 'weekly,daily' })
    expect((await MacroDatabase.searchMacros(query)).map((m) => m.id).sort()).toEqual(expected)
  })

  it('finds one macro by id, or null', async () => {
    library.add({ id: 'm', name: 'Backup', is_favorite: true })
    library.add({ id: 'p', name: 'Plain' })
    expect((await MacroDatabase.getMacroById('m'))?.name).toBe('Backup')
    expect(await MacroDatabase.getMacroById('x')).toBeNull()
    expect((await MacroDatabase.getFavorites()).map((m) => m.id)).toEqual(['m'])
  })

  it('answers an empty map when the last runs cannot be read', async () => {
    shell.handle('get_last_execution_by_macro', () => {
      throw { category: 'system_error', message: 'no table' }
    })
    expect(await MacroDatabase.getLastExecutionByMacro()).toEqual({})
  })

  it('sends "debounce" for a shortcut without a mode', async () => {
    library.add({ id: 'm', name: 'Backup' })
    await MacroDatabase.updateMacroShortcut('m', 'Ctrl+K')
    await MacroDatabase.updateMacroShortcut('m', null, '')
    expect(shell.callsOf('update_macro_shortcut')).toEqual([
      { params: { macroId: 'm', shortcut: 'Ctrl+K', executionMode: 'debounce' } },
      { params: { macroId: 'm', shortcut: null, executionMode: 'debounce' } },
    ])
  })
})
