import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { i18n } from '@/i18n'
import { resetMacroTabs, useMacroTabs } from '@/macros/useMacroTabs'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { libraryBackend, storedMacro, type LibraryBackend } from './testBackend'
import { resetMacroLibrary, useMacroLibrary } from './useMacroLibrary'
import { DESKTOP_SHORTCUT_DONE_MS, useMacroRowActions } from './useMacroRowActions'
import { MAX_MACRO_NAME_LENGTH, type LibraryRow } from './libraryModel'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn(), reportError: vi.fn() }))
import { showNotification } from '@/services/toasts'

let shell: FakeShell
let backend: LibraryBackend

async function setUp(
  macros = [storedMacro('a', { name: 'Rapport', updated_at: 3 }), storedMacro('b', { name: 'Export', updated_at: 2 })],
) {
  backend = libraryBackend(macros)
  shell = installFakeShell({ commands: backend.commands })
  const library = useMacroLibrary()
  await library.loadAllMacros()
  const actions = useMacroRowActions(library.loadAllMacros)
  const row = (id: string): LibraryRow =>
    library.macroFiles.value.find((candidate) => candidate.id === id) as LibraryRow
  return { library, actions, row }
}

const sent = (cmd: string) => shell.callsOf(cmd)

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  resetMacroTabs()
  resetMacroLibrary()
  vi.mocked(showNotification).mockClear()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
  shell.uninstall()
  vi.restoreAllMocks()
})

describe('duplicating', () => {
  it('names the first copy "(copie)" and the next "(copie 2)", and says so', async () => {
    const { actions, row, library } = await setUp()
    await actions.handleDuplicate(row('a'))
    await actions.handleDuplicate(row('a'))
    expect(sent('duplicate_macro').map((args) => args.duplicateName)).toEqual(['Rapport (copie)', 'Rapport (copie 2)'])
    expect(library.totalItems.value).toBe(4)
    expect(vi.mocked(showNotification).mock.calls).toEqual([
      ['La macro « Rapport (copie) » a été créée', 'success'],
      ['La macro « Rapport (copie 2) » a été créée', 'success'],
    ])
  })

  it('ignores a second click while the copy is being made, and tells a failure in a toast', async () => {
    const { actions, row } = await setUp()
    let release!: () => void
    shell.handle('duplicate_macro', () => new Promise((resolve) => (release = () => resolve('new-id'))))
    const first = actions.handleDuplicate(row('a'))
    await shell.flush()
    expect(actions.duplicatingIds.has('a')).toBe(true)
    await actions.handleDuplicate(row('a'))
    release()
    await first
    expect(sent('duplicate_macro')).toHaveLength(1)
    expect(actions.duplicatingIds.has('a')).toBe(false)

    shell.handle('duplicate_macro', () => {
      throw { category: 'unknown', message: 'Duplicate macro name cannot be empty' }
    })
    await expect(actions.handleDuplicate(row('a'))).resolves.toBeUndefined()
    expect(vi.mocked(showNotification)).toHaveBeenLastCalledWith('Impossible de dupliquer la macro', 'error')
  })
})

describe('deleting', () => {
  it('deletes at once when confirmed (Shift held), otherwise asks first', async () => {
    const { actions, library } = await setUp()
    await actions.handleDelete('a', false)
    expect(sent('delete_macro')).toHaveLength(0)
    expect(actions.pendingDeleteId.value).toBe('a')
    actions.cancelDelete()
    await actions.confirmDelete()
    expect(sent('delete_macro')).toHaveLength(0)

    await actions.handleDelete('b', false)
    await actions.confirmDelete()
    expect(sent('delete_macro')).toEqual([{ macroId: 'b' }])
    expect(actions.pendingDeleteId.value).toBeNull()

    await actions.handleDelete('a', true)
    expect(sent('delete_macro')).toEqual([{ macroId: 'b' }, { macroId: 'a' }])
    expect(library.totalItems.value).toBe(0)
  })

  it('passes on the refusal of a macro already deleted in another window', async () => {
    const { actions } = await setUp()
    backend.macros.delete('a')
    await expect(actions.handleDelete('a', true)).rejects.toMatchObject({ message: 'Macro not found' })
  })
})

describe('renaming', () => {
  it.each([
    ['', 'empty'],
    ['    ', 'empty'],
    ['x'.repeat(MAX_MACRO_NAME_LENGTH + 1), 'tooLong'],
  ])('refuses %j before sending anything', async (typed, problem) => {
    const { actions, row } = await setUp()
    await expect(actions.handleRename(row('a'), typed)).resolves.toEqual({ ok: false, problem })
    expect(sent('update_macro')).toHaveLength(0)
  })

  it('stores the trimmed name, keeps the other columns, and renames an open tab of the macro', async () => {
    const { actions, row, library } = await setUp([
      storedMacro('a', { name: 'Rapport', is_favorite: true, shortcut: 'Ctrl+K', tags: 't' }),
    ])
    const store = useMacroTabs()
    await store.openMacro('a')
    await expect(actions.handleRename(row('a'), '  Rapport mensuel ')).resolves.toEqual({ ok: true })
    expect(backend.macros.get('a')).toMatchObject({
      name: 'Rapport mensuel',
      is_favorite: true,
      shortcut: 'Ctrl+K',
      tags: 't',
    })
    expect(library.macroFiles.value[0].name).toBe('Rapport mensuel')
    const tab = store.openTabs.value[0]
    expect([tab.name, tab.content.name]).toEqual(['Rapport mensuel', 'Rapport mensuel'])
  })

  it('passes on the refusal when the macro was deleted in another window', async () => {
    const { actions, row } = await setUp()
    backend.macros.delete('a')
    await expect(actions.handleRename(row('a'), 'Nouveau nom')).rejects.toBeDefined()
    expect(backend.macros.has('a')).toBe(false)
  })
})

describe('favourite, enabled switch, icon and shortcut', () => {
  it('moves a macro made favourite to the top', async () => {
    const { actions, library } = await setUp()
    await actions.handleFavoriteToggle('b')
    expect(library.macroFiles.value.map((r) => [r.id, r.isFavorite])).toEqual([
      ['b', true],
      ['a', false],
    ])
  })

  it('switches the macro off and on', async () => {
    const { actions, row } = await setUp()
    await actions.handleToggle('a')
    expect(row('a').isEnabled).toBe(false)
    await actions.handleToggle('a')
    expect(row('a').isEnabled).toBe(true)
  })

  it('gives the icon picked to the row whose icon was clicked, then forgets the row', async () => {
    const { actions, row } = await setUp()
    await actions.handleIconSelect('StarIcon', 'red')
    expect(sent('update_macro_icon')).toHaveLength(0)
    actions.handleIconClick(row('b'))
    await actions.handleIconSelect('StarIcon', 'red')
    expect(sent('update_macro_icon')).toEqual([{ macroId: 'b', iconName: 'StarIcon', iconColor: 'red' }])
    expect(row('b')).toMatchObject({ iconName: 'StarIcon', iconColor: 'red' })
    expect(actions.selectedMacro.value).toBeNull()
  })

  it('stores and removes a shortcut, re-registers the global ones and closes the dialog each time', async () => {
    const { actions, row } = await setUp()
    actions.handleShortcutClick(row('a'))
    expect(actions.isShortcutModalOpen.value).toBe(true)
    await actions.handleShortcutSave('Ctrl+Alt+R', 'instant')
    expect(actions.isShortcutModalOpen.value).toBe(false)
    actions.handleShortcutClick(row('a'))
    await actions.handleShortcutRemove()
    expect(sent('update_macro_shortcut').map((args) => args.params)).toEqual([
      { macroId: 'a', shortcut: 'Ctrl+Alt+R', executionMode: 'instant' },
      { macroId: 'a', shortcut: null, executionMode: 'debounce' },
    ])
    expect(sent('list_native_shortcuts')).toHaveLength(2)

    actions.handleShortcutClick(row('a'))
    shell.handle('update_macro_shortcut', () => {
      throw { category: 'unknown', message: 'Macro not found' }
    })
    await expect(actions.handleShortcutSave('Ctrl+J', 'debounce')).rejects.toBeDefined()
    expect(actions.isShortcutModalOpen.value).toBe(false)
  })
})

describe('exporting', () => {
  it('writes the export document where the save dialog says, proposing the macro name', async () => {
    const { actions, row } = await setUp()
    shell.handle('plugin:dialog|save', () => '/home/user/Rapport.json')
    await expect(actions.handleExport(row('a'))).resolves.toBe(true)
    const [args] = sent('plugin:dialog|save')
    expect(args).toMatchObject({ defaultPath: 'Rapport.json', filters: [{ name: 'JSON', extensions: ['json'] }] })
    expect(JSON.parse(String(args.contents))).toMatchObject({ name: 'Rapport', actions: [] })
  })

  it('answers false when the user cancels, and passes on a file that cannot be written', async () => {
    const { actions, row } = await setUp()
    shell.handle('plugin:dialog|save', () => null)
    await expect(actions.handleExport(row('a'))).resolves.toBe(false)
    shell.handle('plugin:dialog|save', () => {
      throw 'Failed to write /readonly/Rapport.json: Permission denied'
    })
    await expect(actions.handleExport(row('a'))).rejects.toBe(
      'Failed to write /readonly/Rapport.json: Permission denied',
    )
  })
})

describe('desktop launcher', () => {
  it('sends the choice made in the dialog, says so, and names the button "made" for a moment', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { actions, row } = await setUp()
    shell.handle('create_macro_desktop_shortcut', () => ({ path: '/tmp/Desktop/x.desktop' }))
    actions.openDesktopShortcut(row('a'))
    await actions.confirmDesktopShortcut({ name: 'Mon rapport', color: '#10B981', glyph: 'bolt', showOverlay: false })
    expect(sent('create_macro_desktop_shortcut')).toEqual([
      { macroId: 'a', macroName: 'Mon rapport', showOverlay: false, iconColor: '#10B981', iconGlyph: 'bolt' },
    ])
    expect(actions.desktopShortcutRow.value).toBeNull()
    expect(vi.mocked(showNotification)).toHaveBeenLastCalledWith(
      'Raccourci « Mon rapport » créé sur le Bureau',
      'success',
    )
    expect(actions.desktopShortcutDoneId.value).toBe('a')
    vi.advanceTimersByTime(DESKTOP_SHORTCUT_DONE_MS - 1)
    expect(actions.desktopShortcutDoneId.value).toBe('a')
    vi.advanceTimersByTime(1)
    expect(actions.desktopShortcutDoneId.value).toBeNull()
  })

  it('shows the reason of a failure as an error toast', async () => {
    const { actions, row } = await setUp()
    shell.handle('create_macro_desktop_shortcut', () => {
      throw { category: 'system_error', message: 'No desktop folder' }
    })
    actions.openDesktopShortcut(row('a'))
    await actions.confirmDesktopShortcut({ name: 'X', color: '#10B981', glyph: 'play', showOverlay: true })
    expect(vi.mocked(showNotification)).toHaveBeenLastCalledWith('No desktop folder', 'error')
    expect(actions.desktopShortcutDoneId.value).toBeNull()
  })
})
