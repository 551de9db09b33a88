import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { notifications, resetToasts } from '@/services/toasts'
import { resetAutoSave, resetMacroTabs, useMacroTabs } from '@/macros'
import { GraphCanvas } from '@/graph/canvas'
import { NodeInspector, NodePalette } from '@/graph/nodes'
import { attachShortcutListener } from '@/appShortcuts/useAppShortcuts'
import type { GraphNode, PageGraph } from '@/graph/model'
import { libraryBackend, storedMacro } from '@/macros/library/testBackend'
import MacroEditorView from '@/macros/MacroEditorView.vue'
import { installCanvasDom } from '@/testing/canvasDom'

i18n.global.locale.value = 'fr'

beforeAll(installCanvasDom)

const node = (id: string, type: string, x = 0): GraphNode => ({
  id,
  type,
  label: type,
  parameters: {},
  position: { x, y: 120 },
})
const branching: PageGraph = {
  nodes: [node('start', 'start', 40), node('cond', 'if', 380), node('yes', 'left_click', 720)],
  edges: [
    { id: 'e1', source: 'start', sourceHandle: 'next', target: 'cond', targetHandle: 'in' },
    { id: 'e2', source: 'cond', sourceHandle: 'true', target: 'yes', targetHandle: 'in' },
  ],
}

let shell: FakeShell
let wrapper: VueWrapper | undefined

async function openGraphMacro(): Promise<VueWrapper> {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/macros', component: { template: '<div />' } }],
  })
  await router.push({ path: '/macros', query: { openMacroId: 'g1' } })
  wrapper = mount(MacroEditorView, { global: { plugins: [i18n, router] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const nodeStates = () =>
  Object.fromEntries(
    wrapper!.findAll('[data-testid=graph-node]').map((n) => [n.attributes('data-node-id'), n.attributes('data-state')]),
  )

beforeEach(() => {
  localStorage.clear()
  resetToasts()
  resetMacroTabs()
  resetAutoSave()
  const backend = libraryBackend([storedMacro('g1', { name: 'Branches', graph_json: JSON.stringify(branching) })])
  shell = installFakeShell({
    commands: {
      ...backend.commands,
      list_active_executions: () => [],
      get_last_execution_by_macro: () => ({}),
      load_execution_history: () => [],
      get_all_settings: () => ({}),
      set_setting: () => null,
    },
  })
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  shell.uninstall()
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

describe('the node view of the macro editor', () => {
  it('runs the graph it shows and marks the node the run reports failed', async () => {
    let finish: (value: unknown) => void = () => {}
    shell.handle('execute_macro_graph_from_editor', () => new Promise((resolve) => (finish = resolve)))
    await openGraphMacro()
    expect(wrapper!.find('[data-testid=graph-view]').exists()).toBe(true)
    expect(Object.keys(nodeStates())).toEqual(['start', 'cond', 'yes'])

    await wrapper!.get('[data-testid="run-button"]').trigger('click')
    await flushPromises()
    const [call] = shell.callsOf('execute_macro_graph_from_editor')
    expect(call).toMatchObject({ macroId: 'g1', macroName: 'Branches' })
    expect((call.graph as PageGraph).nodes.map((n) => n.id)).toEqual(['start', 'cond', 'yes'])

    shell.emit('macro-execution-node-failed', { macroId: 'g1', nodeId: 'yes', errorMessage: 'boom' })
    await flushPromises()
    expect(nodeStates()).toMatchObject({ cond: 'normal', yes: 'failed-last-run' })
    finish(null)
    await flushPromises()
    expect(notifications).toEqual([])
  })

  it('refuses the list view for a graph with branches and says why', async () => {
    await openGraphMacro()
    const listButton = wrapper!.get('[data-testid=list-view-button]')
    expect(listButton.attributes('aria-disabled')).toBe('true')
    expect(wrapper!.get('[data-testid=list-view-unavailable]').text()).toContain('Indisponible')
    await listButton.trigger('click')
    expect(useMacroTabs().activeTab.value!.viewMode).toBe('graph')
  })

  it('stores the canvas changes and undoes them with the shortcut while in the node view', async () => {
    await openGraphMacro()
    const canvas = wrapper!.findComponent(GraphCanvas)
    const tab = () => useMacroTabs().activeTab.value!
    // Removing the if node's edges and then the node leaves a chain the list can show.
    canvas.vm.$emit('delete-node', 'cond')
    await flushPromises()
    expect(tab().content.graph).toBeUndefined()
    expect(tab().content.actions.map((a) => a.id)).toEqual([])
    const detach = attachShortcutListener()
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true }))
    detach()
    await flushPromises()
    expect((tab().content.graph!.nodes as GraphNode[]).map((n) => n.id)).toEqual(['start', 'cond', 'yes'])
    expect(Object.keys(nodeStates())).toEqual(['start', 'cond', 'yes'])
  })

  it('opens the inspector for a selected node, keeps its edits and closes on Escape; read-only while the executions panel is open', async () => {
    await openGraphMacro()
    const canvas = wrapper!.findComponent(GraphCanvas)
    const tab = () => useMacroTabs().activeTab.value!
    canvas.vm.$emit('select-node', 'yes')
    await flushPromises()
    const inspector = wrapper!.findComponent(NodeInspector)
    expect(inspector.props('node')).toMatchObject({ id: 'yes', type: 'left_click' })
    inspector.vm.$emit('update-node', 'yes', { button: 'right' })
    await flushPromises()
    expect((tab().content.graph!.nodes as GraphNode[]).find((n) => n.id === 'yes')!.parameters).toEqual({
      button: 'right',
    })
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await flushPromises()
    expect(wrapper!.findComponent(NodeInspector).exists()).toBe(false)
    expect(canvas.props('canUndo')).toBe(true)

    wrapper!.findComponent(NodePalette).vm.$emit('add-node', 'loop')
    await flushPromises()
    expect((canvas.props('nodes') as GraphNode[]).map((n) => n.type)).toEqual(['start', 'if', 'left_click', 'loop'])

    await wrapper!.get('[data-testid=executions-button]').trigger('click')
    await flushPromises()
    expect(canvas.props('readOnly')).toBe(true)
    expect(wrapper!.findComponent(NodePalette).exists()).toBe(false)
    canvas.vm.$emit('select-node', 'yes')
    await flushPromises()
    expect(wrapper!.findComponent(NodeInspector).exists()).toBe(false)
  })
})
