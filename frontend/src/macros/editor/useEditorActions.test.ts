import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { computed, ref } from 'vue'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { notifications, resetToasts } from '@/services/toasts'
import type { MacroTabsStore } from '@/macros'
import type { EditorAction, EditorTab, Macro } from '@/macros/types'
import { createRunTracker } from './runState'
import { useEditorActions } from './useEditorActions'

i18n.global.locale.value = 'fr'

const click: EditorAction = { id: 'a1', type: 'left-click', parameters: { x: 10, y: 20 } }
const pause: EditorAction = { id: 'd1', type: 'delay', parameters: { duration: 100, unit: 'ms' } }
const off: EditorAction = { id: 'a2', type: 'press-key', parameters: {}, isEnabled: false, repeat: 2 }

function fakeStore(actions: EditorAction[], name = 'Rapport') {
  const tab = ref<EditorTab>({
    id: 'tab_1',
    name,
    macroId: 'm1',
    content: { name, actions },
    isModified: false,
    viewMode: 'list',
  })
  const allMacros = ref<Macro[]>([])
  const error = ref<string | null>(null)
  const store = {
    activeTab: computed(() => tab.value),
    allMacros,
    error,
    updateTabContent: vi.fn((_: string, part: Partial<EditorTab['content']>) => {
      tab.value = { ...tab.value, content: { ...tab.value.content, ...part }, isModified: true }
    }),
    createNewMacro: vi.fn(async () => 'new-id'),
    exportMacro: vi.fn(async () => '{"macros":[]}'),
    importMacro: vi.fn(async () => 'imported'),
  }
  return { tab, store, asStore: store as unknown as MacroTabsStore }
}

let shell: FakeShell
let now = 100_000

function setUp(actions: EditorAction[], name?: string) {
  const { tab, store, asStore } = fakeStore(actions, name)
  const tracker = createRunTracker(() => tab.value.macroId)
  const downloads: [string, string][] = []
  let saved = true
  const editor = useEditorActions({
    store: asStore,
    tracker,
    defaultsEnabled: () => true,
    executionsOpen: () => false,
    now: () => now,
    download: async (name, text) => {
      downloads.push([text, name])
      return saved
    },
  })
  const cancelSaving = () => (saved = false)
  return { tab, store, tracker, editor, downloads, cancelSaving }
}

beforeEach(() => {
  resetToasts()
  shell = installFakeShell()
})
afterEach(() => shell.uninstall())

const toasts = () => notifications.map((toast) => [toast.type, toast.message])

describe('running from the editor', () => {
  it('sends every action, delays included, with the macro id and the tab name', async () => {
    shell.handle('execute_macro_actions_from_editor', () => null)
    const { editor } = setUp([click, pause, off])
    await editor.runOrStop()
    expect(shell.callsOf('execute_macro_actions_from_editor')).toEqual([
      {
        actions: [
          { id: 'a1', action_type: 'left_click', parameters: { x: 10, y: 20 }, repeat_count: 1, isEnabled: true },
          {
            id: 'd1',
            action_type: 'delay',
            parameters: { duration: 100, unit: 'ms' },
            repeat_count: 1,
            isEnabled: true,
          },
          { id: 'a2', action_type: 'press_key', parameters: {}, repeat_count: 2, isEnabled: false },
        ],
        macroId: 'm1',
        macroName: 'Rapport',
      },
    ])
  })

  it('starts one run for two quick clicks and stops it on a click a second later', async () => {
    let finish: (value: unknown) => void = () => {}
    shell.handle('execute_macro_actions_from_editor', () => new Promise((resolve) => (finish = resolve)))
    shell.handle('stop_macro_execution', () => null)
    const { editor, tracker } = setUp([click])
    const run = editor.runOrStop()
    tracker.macroStarted({ executionId: 'e1', macroId: 'm1' })
    now += 300
    await editor.runOrStop()
    expect(shell.callsOf('execute_macro_actions_from_editor')).toHaveLength(1)
    expect(shell.callsOf('stop_macro_execution')).toEqual([])
    now += 900
    await editor.runOrStop()
    expect(shell.callsOf('stop_macro_execution')).toEqual([{ executionId: 'e1' }])
    finish(null)
    await run
    now += 2000
  })

  it("shows the command error's own reason when the run fails", async () => {
    shell.handle('execute_macro_actions_from_editor', () => {
      throw { category: 'system_error', message: 'The window "Notes" has closed' }
    })
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { editor } = setUp([click])
    now += 2000
    await editor.runOrStop()
    expect(toasts()).toEqual([['error', 'The window "Notes" has closed']])
  })

  it('runs one action alone, without the macro, and names a failure', async () => {
    shell.handle('execute_macro_actions_from_editor', (args) => {
      if ((args.actions as unknown[]).length === 1 && args.macroId === undefined) throw 'boom'
      return null
    })
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { editor } = setUp([click, off])
    await editor.runOne('a2')
    expect(shell.callsOf('execute_macro_actions_from_editor')).toEqual([
      { actions: [{ id: 'a2', action_type: 'press_key', parameters: {}, repeat_count: 2 }] },
    ])
    expect(toasts()).toEqual([['error', "Échec de l'exécution de l'action"]])
  })
})

describe('export', () => {
  it('offers the document named after the tab and says so', async () => {
    const { editor, downloads, store } = setUp([click], 'Rapport du lundi')
    await editor.exportActive()
    expect(store.exportMacro).toHaveBeenCalledWith('m1')
    expect(downloads).toEqual([['{"macros":[]}', 'Rapport du lundi']])
    expect(toasts()).toEqual([['success', 'Le fichier Rapport du lundi.json a été exporté']])
  })

  it('says nothing when the user cancels the save dialog', async () => {
    const { editor, downloads, cancelSaving } = setUp([click], 'Rapport du lundi')
    cancelSaving()
    await editor.exportActive()
    expect(downloads).toHaveLength(1)
    expect(toasts()).toEqual([])
  })

  it("puts a failed export's reason in the banner and a toast, with the fallback for an empty one", async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { editor, store } = setUp([click])
    store.exportMacro.mockRejectedValueOnce({ category: 'unknown', message: 'Macro not found' })
    await editor.exportActive()
    expect(store.error.value).toBe('Macro not found')
    store.exportMacro.mockRejectedValueOnce({})
    await editor.exportActive()
    expect(store.error.value).toBe("Échec de l'export de la macro")
  })
})

describe('editing the active tab', () => {
  it('adds from the catalogue with the category, the defaults and a repeat of one', () => {
    const { editor, tab } = setUp([click, pause])
    editor.addFromCatalogue('key-category', { kind: 'insert', slot: -1 })
    const [added] = tab.value.content.actions
    expect(added).toMatchObject({ type: 'key-category', description: '', repeat: 1 })
    expect(added.id).not.toBe('a1')
    expect(added.category).toBeTruthy()
    expect(tab.value.content.actions.slice(1)).toEqual([click, pause])
  })

  it('speeds up every delay and names the factor, or says there was none', () => {
    const { editor, tab } = setUp([click, pause])
    editor.scaleAllDelays(0.5)
    expect(tab.value.content.actions[1].parameters.duration).toBe(200)
    expect(toasts()).toEqual([['success', 'Tous les délais ont été ralentis de 2x']])
    resetToasts()
    const bare = setUp([click])
    bare.editor.scaleAllDelays(2)
    expect(bare.store.updateTabContent).not.toHaveBeenCalled()
    expect(toasts()).toEqual([['info', 'Aucun délai trouvé']])
  })

  it('names the next blank macro after the existing ones', async () => {
    const { editor, store } = setUp([])
    shell.handle('get_all_macros', () => [
      { id: 'x1', name: 'Nouvelle macro 1' },
      { id: 'x3', name: 'Nouvelle macro 3' },
    ])
    store.allMacros.value = [{ name: 'Nouvelle macro 1' }, { name: 'Nouvelle macro 3' }] as Macro[]
    await editor.createBlank()
    expect(store.createNewMacro).toHaveBeenCalledWith('Nouvelle macro 2')
  })

  it('names a blank macro from the stored list when the page has not loaded it yet', async () => {
    const { editor, store } = setUp([])
    shell.handle('get_all_macros', () => [{ id: 'x1', name: 'Nouvelle macro 1' }])
    await editor.createBlank()
    expect(store.createNewMacro).toHaveBeenCalledWith('Nouvelle macro 2')
  })

  it('creates nothing and says so when the stored list cannot be read', async () => {
    const { editor, store } = setUp([])
    shell.handle('get_all_macros', () => {
      throw new Error('database locked')
    })
    await editor.createBlank()
    expect(store.createNewMacro).not.toHaveBeenCalled()
    expect(notifications.some((n) => n.type === 'error')).toBe(true)
  })

  it('undoes and redoes the catalogue additions, and refuses while the macro runs', () => {
    const { editor, tab, tracker } = setUp([click])
    editor.ensureHistory()
    editor.addFromCatalogue('left-click', { kind: 'append' })
    now += 1000
    editor.addFromCatalogue('delay', { kind: 'append' })
    expect(tab.value.content.actions).toHaveLength(3)
    expect(editor.canUndo()).toBe(true)
    editor.undo()
    expect(tab.value.content.actions).toHaveLength(2)
    expect(editor.canRedo()).toBe(true)
    tracker.macroStarted({ executionId: 'e', macroId: 'm1' })
    editor.redo()
    expect(tab.value.content.actions).toHaveLength(2)
    tracker.macroEnded({ executionId: 'e', macroId: 'm1' })
    editor.redo()
    expect(tab.value.content.actions).toHaveLength(3)
    editor.undo()
    editor.undo()
    expect(tab.value.content.actions).toEqual([click])
    expect(editor.canUndo()).toBe(false)
  })
})
