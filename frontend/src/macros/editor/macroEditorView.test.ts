import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { i18n } from '@/i18n'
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
