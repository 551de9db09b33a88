import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { SESSION_KEY, readSession } from './session'
import { installFakeLibrary, type FakeLibrary } from './testing/fakeLibrary'
import { resetMacroTabs, useMacroTabs } from './useMacroTabs'

let shell: FakeShell
let library: FakeLibrary

beforeEach(() => {
  localStorage.clear()
  resetMacroTabs()
  shell = installFakeShell({
    commands: {
      list_native_shortcuts: () => [],
      register_native_shortcut: () => null,
      unregister_native_shortcut: () => null,
    },
  })
  library = installFakeLibrary(shell)
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => {
  vi.restoreAllMocks()
  shell.uninstall()
})

const clickRow = { action_type: 'left_click', parameters: '{"x":5,"y":6}' }

async function openAll(...ids: string[]) {
  const store = useMacroTabs()
  for (const id of ids) await store.openMacro(id)
  return store
}

describe('opening macros', () => {
  it('makes one tab of two opens at once, and marks the macro as opened', async () => {
    library.add({ id: 'm', name: 'Backup', updated_at: 50 }, [clickRow])
    const store = useMacroTabs()
    await store.loadAllMacros()
    await Promise.all([store.openMacro('m'), store.openMacro('m')])
    expect(store.allMacros.value[0].last_opened).toEqual(expect.any(Number))
    await shell.flush()
    expect(store.openTabs.value).toHaveLength(1)
    const tab = store.activeTab.value!
    expect(tab).toMatchObject({ name: 'Backup', macroId: 'm', isModified: false, viewMode: 'list' })
    expect(tab.id).toMatch(/^tab_\d+_[0-9a-z]{1,9}$/)
    expect(tab.content.actions).toMatchObject([{ type: 'left-click', parameters: { x: 5, y: 6 } }])
    expect(library.stored('m')?.last_opened).toEqual(expect.any(Number))
    expect(library.stored('m')?.updated_at).toBe(50)
  })

  it('opens a graph macro in the graph view', async () => {
    library.add({ id: 'g', name: 'Graph', graph_json: '{"nodes":[{"id":"start","type":"start"}],"edges":[]}' })
    const store = await openAll('g')
    expect(store.activeTab.value?.viewMode).toBe('graph')
  })

  it('keeps the reason of a failed open from the command error object', async () => {
    const store = useMacroTabs()
    await expect(store.openMacro('gone')).rejects.toBeDefined()
    expect(store.error.value).toBe('Macro not found')
    expect(store.isLoading.value).toBe(false)
  })

  it('cannot open a macro whose stored parameters are not JSON', async () => {
    library.add({ id: 'm', name: 'Broken' }, [{ parameters: '{"x":' }])
    const store = useMacroTabs()
    await expect(store.openMacro('m')).rejects.toBeInstanceOf(SyntaxError)
    expect(store.error.value).not.toBe('')
    expect(store.openTabs.value).toEqual([])
  })
})

describe('tabs', () => {
  beforeEach(() => {
    for (const id of ['a', 'b', 'c']) library.add({ id, name: id.toUpperCase() })
  })

  it.each([
    ['the first, active', 'a', 'a', 'b'],
    ['the middle, active', 'b', 'b', 'a'],
    ['the last, active', 'c', 'c', 'b'],
    ['an inactive one', 'a', 'c', 'a'],
  ])('closing %s leaves the right one active', async (_, active, closed, expected) => {
    const store = await openAll('a', 'b', 'c')
    const idOf = (macroId: string) => store.openTabs.value.find((tab) => tab.macroId === macroId)!.id
    store.setActiveTab(idOf(active))
    store.closeTab(idOf(closed))
    expect(store.activeTab.value?.macroId).toBe(expected)
  })

  it('shows the library when the last tab closes', async () => {
    const store = await openAll('a')
    store.closeTab(store.activeTabId.value!)
    expect([store.activeTabId.value, store.hasOpenTabs.value]).toEqual([null, false])
  })

  it('moves a dragged tab to the place of its target', async () => {
    const store = await openAll('a', 'b', 'c')
    const [a, b, c] = store.openTabs.value.map((tab) => tab.id)
    store.reorderTab(a, c)
    expect(store.openTabs.value.map((tab) => tab.macroId)).toEqual(['b', 'c', 'a'])
    store.reorderTab(a, b)
    expect(store.openTabs.value.map((tab) => tab.macroId)).toEqual(['a', 'b', 'c'])
    store.reorderTab(a, 'nope')
    expect(store.openTabs.value.map((tab) => tab.macroId)).toEqual(['a', 'b', 'c'])
  })

  it('ignores activating a tab that is not open', async () => {
    const store = await openAll('a')
    const current = store.activeTabId.value
    store.setActiveTab('tab_0_missing')
    expect(store.activeTabId.value).toBe(current)
    store.setActiveTab(null)
    expect(store.activeTabId.value).toBeNull()
  })

  it('marks a tab modified when its content changes', async () => {
    const store = await openAll('a')
    const tab = store.activeTab.value!
    store.updateTabContent(tab.id, { name: 'Renamed' })
    expect(store.activeTab.value).toMatchObject({ isModified: true, content: { name: 'Renamed', actions: [] } })
  })
})

describe('creating a macro', () => {
  it('refuses a blank name and leaves the error banner as it was', async () => {
    const store = useMacroTabs()
    store.error.value = 'earlier'
    await expect(store.createNewMacro('   ')).rejects.toThrow('Macro name cannot be empty')
    expect(store.error.value).toBe('earlier')
    expect(shell.callsOf('create_macro')).toEqual([])
  })

  it('stores the trimmed name, opens it in a new active tab and lists it', async () => {
    const store = useMacroTabs()
    const id = await store.createNewMacro('  Nouvelle macro  ')
    expect(library.stored(id)).toMatchObject({
      name: 'Nouvelle macro',
      icon_name: 'KivoIcon',
      execution_mode: 'debounce',
      is_enabled: true,
    })
    expect(library.stored(id)?.last_opened).toBe(library.stored(id)?.created_at)
    expect(store.activeTab.value).toMatchObject({
      macroId: id,
      name: 'Nouvelle macro',
      content: { name: 'Nouvelle macro', actions: [] },
    })
    expect(store.allMacros.value.map((m) => m.id)).toEqual([id])
  })

  it("shows the back end's reason when the store refuses it", async () => {
    shell.handle('create_macro', () => {
      throw { category: 'system_error', message: 'database or disk is full' }
    })
    const store = useMacroTabs()
    await expect(store.createNewMacro('X')).rejects.toMatchObject({ message: 'database or disk is full' })
    expect(store.error.value).toBe('database or disk is full')
    expect(store.openTabs.value).toEqual([])
  })

  it('falls back to its own text when the failure carries none', async () => {
    shell.handle('create_macro', () => {
      throw { category: 'unknown', message: '' }
    })
    const store = useMacroTabs()
    await expect(store.createNewMacro('X')).rejects.toBeDefined()
    expect(store.error.value).toBe('Unknown error')
  })
})

describe('saving a tab', () => {
  it('keeps what the library set on the macro and gives the actions new ids', async () => {
    library.add(
      {
        id: 'm',
        name: 'Backup',
        is_favorite: true,
        is_enabled: false,
        shortcut: 'Ctrl+B',
        execution_mode: 'instant',
        icon_name: 'StarIcon',
        icon_color: 'red',
        created_at: 7,
        execution_count: 9,
        tags: 'work',
      },
      [clickRow],
    )
    const store = await openAll('m')
    const tab = store.activeTab.value!
    const oldId = tab.content.actions[0].id
    store.updateTabContent(tab.id, {
      name: 'Backup 2',
      actions: [...tab.content.actions, { id: 'new', type: 'delay', parameters: { duration: 1, unit: 's' } }],
    })
    await store.saveMacro()
    expect(library.stored('m')).toMatchObject({
      name: 'Backup 2',
      is_favorite: true,
      is_enabled: false,
      shortcut: 'Ctrl+B',
      execution_mode: 'instant',
      icon_name: 'StarIcon',
      icon_color: 'red',
      created_at: 7,
      execution_count: 9,
      tags: 'work',
      version: 1,
    })
    const rows = library.actions.get('m')!
    expect(rows.map((row) => row.action_type)).toEqual(['left_click', 'delay'])
    expect(rows.map((row) => row.id)).not.toContain(oldId)
    expect(rows.map((row) => row.id)).not.toContain('new')
    expect(store.activeTab.value?.isModified).toBe(false)
  })

  it('stores a macro deleted in another window again under the same id', async () => {
    library.add({ id: 'm', name: 'Backup' }, [clickRow])
    const store = await openAll('m')
    library.macros.delete('m')
    await store.saveMacro()
    expect(library.stored('m')).toMatchObject({ name: 'Backup', is_favorite: false, icon_name: 'KivoIcon' })
    expect(library.actions.get('m')).toHaveLength(1)
  })

  it('keeps the modified mark of an edit made while the save ran', async () => {
    library.add({ id: 'm', name: 'Backup' })
    const store = await openAll('m')
    const tabId = store.activeTabId.value!
    store.updateTabContent(tabId, { name: 'First' })
    const saving = store.saveMacro(tabId)
    store.updateTabContent(tabId, { name: 'Second' })
    await saving
    expect(library.stored('m')?.name).toBe('First')
    expect(store.activeTab.value?.isModified).toBe(true)
  })

  it('does not undo a favourite mark set while it saves', async () => {
    library.add({ id: 'm', name: 'Backup' })
    const store = await openAll('m')
    let release: () => void = () => {}
    const gate = new Promise<void>((resolve) => (release = resolve))
    const read = ({ macroId }: Record<string, unknown>) => ({
      macro_info: library.stored(String(macroId)),
      actions: [],
    })
    // The save has read the macro (not a favourite yet) and waits to write.
    shell.handle('get_macro_with_actions', async (args) => {
      const answer = read(args)
      shell.handle('get_macro_with_actions', read)
      await gate
      return answer
    })
    const saving = store.saveMacro()
    await shell.flush()
    const toggling = store.toggleFavorite('m')
    for (let i = 0; i < 10; i++) await shell.flush()
    release()
    await Promise.all([saving, toggling])
    expect(library.stored('m')?.is_favorite).toBe(true)
  })

  it('reads only the saved macro, and the library shows the save at once', async () => {
    library.add({ id: 'other', name: 'Other', updated_at: 900 })
    library.add({ id: 'm', name: 'Backup', updated_at: 500, is_favorite: true }, [clickRow])
    const store = useMacroTabs()
    await store.loadAllMacros()
    await store.openMacro('m')
    await shell.flush()
    const tab = store.activeTab.value!
    store.updateTabContent(tab.id, {
      name: 'Backup 2',
      actions: [...tab.content.actions, { id: 'n', type: 'delay', parameters: { duration: 1 } }],
    })
    const before = shell.calls.length
    await store.saveMacro()
    const during = shell.calls.slice(before)
    expect(during.filter((call) => call.cmd === 'get_macro_with_actions').map((call) => call.args)).toEqual([
      { macroId: 'm' },
    ])
    expect(store.allMacros.value.map((macro) => macro.id)).toEqual(['m', 'other'])
    expect(store.allMacros.value[0]).toMatchObject({ name: 'Backup 2', actions_count: 2, is_favorite: true })
    expect(store.allMacros.value[0].updated_at).toBeGreaterThan(900)
    // The announcement of the save, heard by this window too, is the one read of the whole list.
    await shell.flush()
    await shell.flush()
    expect(shell.calls.slice(before).filter((call) => call.cmd === 'get_all_macros')).toHaveLength(1)
    expect(store.allMacros.value[0]).toMatchObject({ id: 'm', name: 'Backup 2', actions_count: 2 })
  })

  it('counts the nodes of a saved graph other than its start, as the back end does', async () => {
    library.add({ id: 'g', name: 'Graph', graph_json: '{"nodes":[{"id":"start","type":"start"}],"edges":[]}' })
    const store = await openAll('g')
    const tab = store.activeTab.value!
    const graph = {
      nodes: [
        { id: 'start', type: 'start' },
        { id: 'a', type: 'delay' },
        { id: 'b', type: 'delay' },
      ],
      edges: [],
    }
    store.updateTabContent(tab.id, { graph })
    await store.saveMacro()
    expect(store.allMacros.value.find((macro) => macro.id === 'g')?.actions_count).toBe(2)
  })

  it('fails a save whose read of the macro fails for another reason than a missing macro, and writes nothing', async () => {
    library.add({ id: 'm', name: 'Backup' }, [clickRow])
    const store = await openAll('m')
    store.updateTabContent(store.activeTabId.value!, { name: 'Changed' })
    shell.handle('get_macro_with_actions', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    await expect(store.saveMacro()).rejects.toMatchObject({ message: 'database is locked' })
    expect(store.error.value).toBe('database is locked')
    expect(library.stored('m')?.name).toBe('Backup')
    expect(store.activeTab.value?.isModified).toBe(true)
  })

  it('fails without a tab to save', async () => {
    const store = useMacroTabs()
    await expect(store.saveMacro()).rejects.toThrow('No macro selected')
  })
})

describe('library operations', () => {
  it('closes the tab of a deleted macro and lists the rest', async () => {
    library.add({ id: 'a', name: 'A' })
    library.add({ id: 'b', name: 'B' })
    const store = await openAll('a', 'b')
    await store.deleteMacro('b')
    expect(store.openTabs.value.map((tab) => tab.macroId)).toEqual(['a'])
    expect(store.activeTab.value?.macroId).toBe('a')
    expect(store.allMacros.value.map((m) => m.id)).toEqual(['a'])
    expect(shell.callsOf('list_native_shortcuts').length).toBeGreaterThan(0)
  })

  it('enables a disabled macro that is given a shortcut, not one whose shortcut is removed', async () => {
    library.add({ id: 'on', name: 'On', is_enabled: false })
    library.add({ id: 'off', name: 'Off', is_enabled: false })
    const store = useMacroTabs()
    await store.updateMacroShortcut('on', 'Ctrl+J', 'instant')
    await store.updateMacroShortcut('off', null, null)
    expect(library.stored('on')).toMatchObject({ is_enabled: true, shortcut: 'Ctrl+J', execution_mode: 'instant' })
    expect(library.stored('off')).toMatchObject({ is_enabled: false, shortcut: null })
  })

  it('renames a listed macro and refuses one it does not list', async () => {
    library.add({ id: 'm', name: 'Old', updated_at: 1 })
    const store = useMacroTabs()
    await store.loadAllMacros()
    await store.updateMacroDetails('m', 'New')
    expect(library.stored('m')).toMatchObject({ name: 'New' })
    expect(library.stored('m')!.updated_at).toBeGreaterThan(1)
    await expect(store.updateMacroDetails('x', 'New')).rejects.toThrow('Macro not found')
    expect(store.error.value).toBe('Macro not found')
  })

  it('follows changes announced by another window', async () => {
    const store = useMacroTabs()
    await store.loadAllMacros()
    library.add({ id: 'elsewhere', name: 'From the overlay' })
    shell.emit('macros-changed')
    await vi.waitFor(() => expect(store.allMacros.value.map((m) => m.id)).toEqual(['elsewhere']))
  })

  it('passes an import refusal on with its reason', async () => {
    shell.handle('import_macro_from_json', () => {
      throw { category: 'invalid_parameters', message: 'Invalid JSON format: expected value at line 1 column 1' }
    })
    const store = useMacroTabs()
    await expect(store.importMacro('nonsense')).rejects.toBeDefined()
    expect(store.error.value).toBe('Invalid JSON format: expected value at line 1 column 1')
  })
})

describe('the saved tab set', () => {
  it('follows the open tabs, their order, view modes and the active macro', async () => {
    for (const id of ['a', 'b']) library.add({ id, name: id })
    const store = await openAll('a', 'b')
    const [a, b] = store.openTabs.value.map((tab) => tab.id)
    store.setTabViewMode(a, 'graph')
    store.reorderTab(b, a)
    expect(readSession()).toEqual({
      tabs: [
        { macroId: 'b', viewMode: 'list' },
        { macroId: 'a', viewMode: 'graph' },
      ],
      activeMacroId: 'b',
    })
    store.setActiveTab(null)
    expect(readSession()?.activeMacroId).toBeNull()
  })

  it('opens the saved tabs again in order, skipping deleted and repeated macros, with the saved active one', async () => {
    for (const id of ['a', 'b', 'c']) library.add({ id, name: id.toUpperCase() }, [clickRow])
    library.add({ id: 'g', name: 'G', graph_json: '{"nodes":[],"edges":[]}' })
    localStorage.setItem(
      SESSION_KEY,
      JSON.stringify({
        tabs: [
          { macroId: 'c', viewMode: 'list' },
          { macroId: 'gone', viewMode: 'list' },
          { macroId: 'a', viewMode: 'graph' },
          { macroId: 'c', viewMode: 'graph' },
          { macroId: 'g', viewMode: 'list' },
        ],
        activeMacroId: 'a',
      }),
    )
    resetMacroTabs()
    const store = useMacroTabs()
    await store.restoreSession()
    expect(store.openTabs.value.map((tab) => [tab.macroId, tab.viewMode, tab.name])).toEqual([
      ['c', 'list', 'C'],
      ['a', 'graph', 'A'],
      ['g', 'graph', 'G'],
    ])
    expect(store.activeTab.value?.macroId).toBe('a')
    expect(store.openTabs.value.every((tab) => !tab.isModified)).toBe(true)
    expect(store.allMacros.value).toHaveLength(4)
    await store.restoreSession()
    expect(store.openTabs.value).toHaveLength(3)
  })

  it('activates the first restored tab when the saved active macro is gone, and keeps tabs already open', async () => {
    for (const id of ['a', 'b']) library.add({ id, name: id })
    localStorage.setItem(
      SESSION_KEY,
      JSON.stringify({
        tabs: [
          { macroId: 'a', viewMode: 'list' },
          { macroId: 'b', viewMode: 'list' },
        ],
        activeMacroId: 'x',
      }),
    )
    resetMacroTabs()
    const store = await openAll('b')
    await store.restoreSession()
    expect(store.openTabs.value.map((tab) => tab.macroId)).toEqual(['b', 'a'])
    expect(store.activeTab.value?.macroId).toBe('a')
  })

  it.each([['not json {'], ['{"tabs":"no"}'], ['null']])('treats a saved value of %s as no tabs', async (text) => {
    library.add({ id: 'a', name: 'a' })
    localStorage.setItem(SESSION_KEY, text)
    resetMacroTabs()
    const store = useMacroTabs()
    await store.restoreSession()
    expect(store.openTabs.value).toEqual([])
    expect(shell.callsOf('get_macro_with_actions')).toEqual([])
  })

  it('goes on when the storage refuses to write', async () => {
    library.add({ id: 'a', name: 'a' })
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError')
    })
    const store = await openAll('a')
    expect(store.openTabs.value).toHaveLength(1)
  })
})
