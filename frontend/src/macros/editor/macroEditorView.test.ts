import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { attachShortcutListener } from '@/appShortcuts'
import { i18n } from '@/i18n'
import RoutedView from '@/router/RoutedView.vue'
import { awayAndBackRouter } from '@/testing/keptViews'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { notifications, resetToasts } from '@/services/toasts'
import { resetAutoSave, resetMacroTabs, useMacroTabs } from '@/macros'
import { libraryBackend, storedMacro } from '../library/testBackend'
import MacroEditorView from '../MacroEditorView.vue'

i18n.global.locale.value = 'fr'

let shell: FakeShell
let wrapper: VueWrapper | undefined
let router: Router

async function mountView(query: Record<string, string> = {}) {
  router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/macros', component: { template: '<div />' } }],
  })
  await router.push({ path: '/macros', query })
  wrapper = mount(MacroEditorView, { global: { plugins: [i18n, router] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

beforeEach(() => {
  localStorage.clear()
  resetToasts()
  resetMacroTabs()
  resetAutoSave()
  const backend = libraryBackend([storedMacro('m1', { name: 'Rapport' }), storedMacro('m2', { name: 'Export' })])
  shell = installFakeShell({
    commands: {
      ...backend.commands,
      list_active_executions: () => [],
      get_last_execution_by_macro: () => ({}),
      load_execution_history: () => [],
    },
  })
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  shell.uninstall()
  vi.restoreAllMocks()
})

const runButton = () => wrapper!.get('[data-testid="run-button"]')

describe('the run button follows the run events', () => {
  it('turns into stop from started until the end of that execution, for a run started anywhere', async () => {
    await mountView({ openMacroId: 'm1' })
    expect(runButton().text()).toBe('Exécuter')
    shell.emit('macro-execution-started', { executionId: 'e1', macroId: 'm1' })
    await flushPromises()
    expect(runButton().text()).toBe('Arrêter')
    expect(runButton().attributes('title')).toBe("Arrêter l'exécution")
    // Another macro's end changes nothing here.
    shell.emit('macro-execution-completed', { executionId: 'e2', macroId: 'm2' })
    await flushPromises()
    expect(runButton().text()).toBe('Arrêter')
    shell.emit('macro-execution-failed', { executionId: 'e1', macroId: 'm1', error: 'boom' })
    await flushPromises()
    expect(runButton().text()).toBe('Exécuter')
  })

  it('counts a run that was under way before the view mounted', async () => {
    shell.handle('list_active_executions', () => [{ executionId: 'e7', macroId: 'm1', macroName: 'Rapport' }])
    shell.handle('stop_macro_execution', () => null)
    await mountView({ openMacroId: 'm1' })
    expect(runButton().text()).toBe('Arrêter')
    await runButton().trigger('click')
    await flushPromises()
    expect(shell.callsOf('stop_macro_execution')).toEqual([{ executionId: 'e7' }])
  })
})

describe('the address', () => {
  it('opens the macro it names and then drops the keys', async () => {
    await mountView({ openMacroId: 'm2', other: 'x' })
    expect(useMacroTabs().activeTab.value?.macroId).toBe('m2')
    expect(router.currentRoute.value.query).toEqual({ other: 'x' })
  })

  it('says a deleted macro cannot be opened and cleans the address', async () => {
    await mountView({ openMacroId: 'gone' })
    expect(notifications.map((toast) => toast.message)).toContain("Impossible d'ouvrir la macro")
    expect(router.currentRoute.value.query).toEqual({})
    expect(useMacroTabs().openTabs.value).toEqual([])
  })
})

describe('the tab strip', () => {
  it('renames the active tab in place: Enter keeps the trimmed name, Escape and a blank name keep the old one', async () => {
    await mountView({ openMacroId: 'm1' })
    const store = useMacroTabs()
    const name = () => wrapper!.get('[data-testid="tab-name"]')
    await name().trigger('click')
    let field = wrapper!.get('[data-testid="tab-name-field"]')
    await field.setValue('  Rapport hebdo  ')
    await field.trigger('keydown', { key: 'Enter' })
    expect(store.activeTab.value?.name).toBe('Rapport hebdo')
    expect(store.activeTab.value?.content.name).toBe('Rapport hebdo')
    expect(store.activeTab.value?.isModified).toBe(true)

    await name().trigger('click')
    field = wrapper!.get('[data-testid="tab-name-field"]')
    await field.setValue('Autre')
    await field.trigger('keydown', { key: 'Escape' })
    await name().trigger('click')
    field = wrapper!.get('[data-testid="tab-name-field"]')
    await field.setValue('   ')
    await field.trigger('blur')
    expect(store.activeTab.value?.name).toBe('Rapport hebdo')
  })

  it('closes a tab with the middle button and shows the library when none is left', async () => {
    await mountView({ openMacroId: 'm1' })
    await wrapper!.get('[data-testid="macro-tab"]').trigger('mouseup', { button: 1 })
    expect(useMacroTabs().openTabs.value).toEqual([])
    expect(wrapper!.find('[data-testid="run-button"]').exists()).toBe(false)
    expect(wrapper!.find('[data-testid="library-macros"]').exists()).toBe(true)
  })
})

// The view as the window's main area keeps it (RoutedView): put away while Home is shown,
// then shown again.
describe('each visit of the kept view', () => {
  async function mountKept() {
    router = awayAndBackRouter('/macros', MacroEditorView)
    await router.push({ path: '/macros', query: { openMacroId: 'm1' } })
    wrapper = mount(RoutedView, { global: { plugins: [i18n, router] }, attachTo: document.body })
    await flushPromises()
    return wrapper.get('.macro-editor-view').element
  }
  async function go(location: string | { path: string; query: Record<string, string> }) {
    await router.push(location)
    await flushPromises()
  }
  const ctrl = (key: string) =>
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true }))
  const dialog = (selector: string) => document.querySelector(selector) !== null

  const CASES: { name: string; away: () => Promise<void> | void; back?: string; check: () => void }[] = [
    {
      name: 'handles the address of a return visit: the macro it names opens and the keys go',
      away: () => undefined,
      back: '/macros?openMacroId=m2&other=x',
      check: () => {
        expect(useMacroTabs().activeTab.value?.macroId).toBe('m2')
        expect(useMacroTabs().openTabs.value.map((tab) => tab.macroId)).toEqual(['m1', 'm2'])
        expect(router.currentRoute.value.query).toEqual({ other: 'x' })
      },
    },
    {
      name: 'takes its shortcuts only while shown',
      away: () => {
        const detach = attachShortcutListener()
        ctrl('w')
        detach()
        expect(useMacroTabs().openTabs.value).toHaveLength(1)
      },
      check: () => {
        const detach = attachShortcutListener()
        ctrl('w')
        detach()
        expect(useMacroTabs().openTabs.value).toEqual([])
      },
    },
    {
      name: 'opens with the creation and shortcut dialogs closed',
      away: () => undefined,
      check: () => {
        expect(dialog('.create-automation')).toBe(false)
        expect(dialog('[data-tour="shortcut-modal"]')).toBe(false)
      },
    },
    {
      name: 'shows the end of a run that ended while another view was shown',
      away: async () => {
        shell.emit('macro-execution-completed', { executionId: 'e1', macroId: 'm1' })
        await flushPromises()
      },
      check: () => expect(runButton().text()).toBe('Exécuter'),
    },
  ]

  it.each(CASES)('$name', async ({ away, back, check }) => {
    const built = await mountKept()
    shell.emit('macro-execution-started', { executionId: 'e1', macroId: 'm1' })
    await wrapper!.get('[data-testid="shortcut-button"]').trigger('click')
    await wrapper!.get('[data-testid="recent-files"]').trigger('click')
    await flushPromises()
    expect(runButton().text()).toBe('Arrêter')
    expect(dialog('.create-automation')).toBe(true)
    expect(dialog('[data-tour="shortcut-modal"]')).toBe(true)
    await go('/')
    expect(wrapper!.find('.macro-editor-view').exists()).toBe(false)
    await away()
    await go(back ?? '/macros')
    expect(wrapper!.get('.macro-editor-view').element).toBe(built)
    check()
  })

  it('reads the macro list anew on each visit and keeps its tabs', async () => {
    await mountKept()
    const reads = () => shell.callsOf('get_all_macros').length
    const before = reads()
    await go('/')
    await go('/macros')
    expect(reads()).toBeGreaterThan(before)
    expect(useMacroTabs().openTabs.value.map((tab) => tab.macroId)).toEqual(['m1'])
    expect(wrapper!.get('.macro-editor-view').attributes('data-ready')).toBe('true')
  })
})

describe('the library of the kept view', () => {
  it('keeps its empty state while a return visit reads the list again', async () => {
    let hold: Promise<void> | null = null
    shell.handle('get_all_macros', () => (hold ? hold.then(() => []) : []))
    router = awayAndBackRouter('/macros', MacroEditorView)
    await router.push('/macros')
    wrapper = mount(RoutedView, { global: { plugins: [i18n, router] }, attachTo: document.body })
    await flushPromises()
    const shown = () => ({
      loading: wrapper!.find('.macros-table .loading').exists(),
      empty: wrapper!.find('[data-library-empty]').exists(),
    })
    expect(shown()).toEqual({ loading: false, empty: true })
    await router.push('/')
    await flushPromises()

    let release = () => {}
    hold = new Promise((resolve) => (release = resolve))
    const reads = shell.callsOf('get_all_macros').length
    await router.push('/macros')
    await flushPromises()
    expect(shell.callsOf('get_all_macros').length).toBeGreaterThan(reads)
    expect(shown()).toEqual({ loading: false, empty: true })
    release()
    await flushPromises()
    expect(shown()).toEqual({ loading: false, empty: true })
  })
})
