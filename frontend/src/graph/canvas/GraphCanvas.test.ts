import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { autoUnmount } from '@/testing/autoUnmount'
import { VueFlow, type VueFlowStore } from '@vue-flow/core'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import DelayEditorMenu from '@/macros/list/DelayEditorMenu.vue'
import GraphCanvas from './GraphCanvas.vue'
import DeletableEdge from './DeletableEdge.vue'
import ActionNode from '@/graph/nodes/ActionNode.vue'
import LogicNode from '@/graph/nodes/LogicNode.vue'
import { NODE_TYPE_DRAG_FORMAT } from './canvasModel'
import type { GraphEdge, GraphNode } from './graphShape'
import { installCanvasDom } from '@/testing/canvasDom'

beforeAll(installCanvasDom)
autoUnmount()
let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installFakeShell({ commands: { get_all_settings: () => ({}), set_setting: () => null } })
})
afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
})

const node = (id: string, type: string, x = 0, y = 0, extra: Partial<GraphNode> = {}): GraphNode => ({
  id,
  type,
  label: type,
  parameters: {},
  position: { x, y },
  ...extra,
})
const edge = (id: string, source: string, target: string, extra: Partial<GraphEdge> = {}): GraphEdge => ({
  id,
  source,
  sourceHandle: 'next',
  target,
  targetHandle: 'in',
  ...extra,
})

const frame = () => new Promise((done) => requestAnimationFrame(done))

// Mounted, and left until the canvas has brought its nodes into view (a few frames later),
// so that what a test does to the view afterwards stays.
async function mountCanvas(nodes: GraphNode[], edges: GraphEdge[], props: Record<string, unknown> = {}) {
  const wrapper = mount(GraphCanvas, {
    props: { nodes, edges, ...props },
    global: { plugins: [i18n] },
    attachTo: document.body,
  })
  await flushPromises()
  const flow = (wrapper.vm as unknown as { flow: VueFlowStore }).flow
  for (let still = 0, last = '', i = 0; still < 4 && i < 200; i++) {
    await frame()
    const now = JSON.stringify(flow.getViewport())
    still = now === last ? still + 1 : 0
    last = now
  }
  return wrapper
}
type Canvas = Awaited<ReturnType<typeof mountCanvas>>
const flowOf = (w: Canvas) => w.findComponent(VueFlow)
const lastNodes = (w: Canvas) => w.emitted('update:nodes')?.at(-1)?.[0] as GraphNode[] | undefined
const lastEdges = (w: Canvas) => w.emitted('update:edges')?.at(-1)?.[0] as GraphEdge[] | undefined

const linear = () => ({
  nodes: [node('start', 'start', 0, 0), node('a', 'left_click', 400, 0), node('b', 'left_click', 800, 0)],
  edges: [edge('e1', 'start', 'a'), edge('e2', 'a', 'b', { delayMs: 2000 })],
})

describe('GraphCanvas', () => {
  it('draws a component per node kind', async () => {
    const w = await mountCanvas(
      [node('start', 'start'), node('a', 'left_click', 300), node('b', 'if', 600)],
      [edge('e1', 'start', 'a')],
    )
    const kinds = w
      .findAll('[data-testid=graph-node]')
      .map((n) => [n.attributes('data-node-id'), n.attributes('data-kind')])
    expect(kinds).toEqual([
      ['start', 'start'],
      ['a', 'action'],
      ['b', 'logic'],
    ])
  })

  it('keeps the start node when the keyboard removal takes it with other nodes', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    flowOf(w).vm.$emit('nodes-change', [
      { type: 'remove', id: 'start' },
      { type: 'remove', id: 'a' },
    ])
    expect(lastNodes(w)!.map((n) => n.id)).toEqual(['start', 'b'])
    flowOf(w).vm.$emit('nodes-change', [{ type: 'remove', id: 'start' }])
    expect(w.emitted('update:nodes')).toHaveLength(1)
    // The drawing library is told too, so its own delete key passes the start node by.
    expect(
      (w.vm as unknown as { flow: { findNode: (id: string) => { deletable?: boolean } } }).flow.findNode('start')
        .deletable,
    ).toBe(false)
  })

  it('the delete key takes the selected nodes but never the start node', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    const flow = (
      w.vm as unknown as { flow: { findNode: (id: string) => unknown; addSelectedNodes: (n: unknown[]) => void } }
    ).flow
    flow.addSelectedNodes([flow.findNode('start'), flow.findNode('a')])
    await flushPromises()
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete', code: 'Delete', bubbles: true }))
    await flushPromises()
    document.body.dispatchEvent(new KeyboardEvent('keyup', { key: 'Delete', code: 'Delete', bubbles: true }))
    await flushPromises()
    expect(lastNodes(w)!.map((n) => n.id)).toEqual(['start', 'b'])
  })

  it('hands removed edges back as a new edge list and ignores removals of drawn-only edges', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    flowOf(w).vm.$emit('edges-change', [
      { type: 'remove', id: 'bypass-e2', source: 'a', target: 'b', sourceHandle: 'next', targetHandle: 'in' },
    ])
    expect(w.emitted('update:edges')).toBeUndefined()
    flowOf(w).vm.$emit('edges-change', [
      { type: 'remove', id: 'e2', source: 'a', target: 'b', sourceHandle: 'next', targetHandle: 'in' },
    ])
    expect(lastEdges(w)!.map((e) => e.id)).toEqual(['e1'])
  })

  it('splits the edge a floating node is dragged onto', async () => {
    const { nodes, edges } = linear()
    nodes.push(node('f', 'left_click', 2000, 2000))
    const w = await mountCanvas(nodes, edges)
    flowOf(w).vm.$emit('node-drag-stop', {
      node: { id: 'f', position: { x: 200, y: 0 } },
      nodes: [],
      event: new MouseEvent('mouseup'),
    })
    expect(lastNodes(w)!.find((n) => n.id === 'f')!.position).toEqual({ x: 200, y: 0 })
    expect(lastEdges(w)!.map((e) => `${e.source}->${e.target}${e.delayMs ? `@${e.delayMs}` : ''}`)).toEqual([
      'a->b@2000',
      'start->f',
      'f->a',
    ])
  })

  it('brings a graph wider than the canvas into view, then a node added past its edge', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    const flow = (w.vm as unknown as { flow: VueFlowStore }).flow
    // The canvas is 500 pixels wide here; the graph runs from 0 to the last node's add
    // button at 800 + 200 + 76: zoomed out to fit within a 16-pixel margin.
    const settled = { timeout: 5000 }
    await vi.waitFor(() => {
      expect(flow.getViewport().zoom).toBeCloseTo(468 / 1076)
      expect(flow.getViewport().x).toBeCloseTo(16)
    }, settled)
    expect(flow.dimensions.value.width).toBe(500)
    // A node added past the right edge, the view at rest: panned to it, at the same zoom.
    await flow.setViewport({ x: 0, y: 0, zoom: 1 })
    await w.setProps({ nodes: [...nodes, node('c', 'left_click', 1200, 0)] })
    await vi.waitFor(
      () => expect(flow.getViewport()).toEqual({ x: 500 - 16 - (1200 + 200 + 76), y: 16, zoom: 1 }),
      settled,
    )

    // The fit control: the whole graph, from the start node to the last add button.
    await w.find('[data-testid="graph-fit"]').trigger('click')
    await vi.waitFor(() => {
      const { x, zoom } = flow.getViewport()
      expect(x).toBeGreaterThanOrEqual(0)
      expect((1200 + 200 + 76) * zoom + x).toBeLessThanOrEqual(500)
      expect((1200 + 200 + 76) * zoom + x).toBeGreaterThan(450)
    }, settled)
  })

  it('drops a palette item at the pointer and ignores a drop without a node type', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    // The canvas at rest: a page pixel is a canvas unit.
    await (w.vm as unknown as { flow: VueFlowStore }).flow.setViewport({ x: 0, y: 0, zoom: 1 })
    const drop = (types: Record<string, string>) => {
      const event = new Event('drop', { bubbles: true, cancelable: true }) as DragEvent
      Object.assign(event, { clientX: 1500, clientY: 900 })
      Object.defineProperty(event, 'dataTransfer', { value: { getData: (format: string) => types[format] ?? '' } })
      w.find('[data-testid=graph-canvas]').element.dispatchEvent(event)
    }
    drop({ 'text/plain': 'if' })
    expect(w.emitted('update:nodes')).toBeUndefined()
    drop({ [NODE_TYPE_DRAG_FORMAT]: 'if' })
    expect(lastNodes(w)!.at(-1)).toMatchObject({ type: 'if', label: 'if', position: { x: 1500, y: 900 } })
    expect(w.emitted('update:edges')).toBeUndefined()
  })

  it('never hands back a bypass edge', async () => {
    const nodes = [
      node('start', 'start'),
      node('a', 'left_click', 400, 0, { isEnabled: false }),
      node('b', 'left_click', 800, 0),
    ]
    const edges = [edge('e1', 'start', 'a', { delayMs: 100 }), edge('e2', 'a', 'b')]
    const w = await mountCanvas(nodes, edges)
    const drawn = w.findAllComponents(DeletableEdge).map((e) => e.props('id'))
    expect(drawn).toEqual(['bypass-e1'])
    const edgeView = w.findComponent(DeletableEdge)
    edgeView.vm.$emit('add-node-on-edge', 'bypass-e1', 'left_click')
    edgeView.vm.$emit('delete', 'bypass-e1')
    edgeView.vm.$emit('open-delay-editor', 'bypass-e1', 10, 10)
    await flushPromises()
    w.findComponent(DelayEditorMenu).vm.$emit('save', { duration: 700, unit: 'ms' })
    expect(w.emitted('update:nodes')).toBeUndefined()
    for (const [list] of w.emitted('update:edges') as [GraphEdge[]][]) expect(list).toEqual(edges)
  })

  it('edits an edge delay from its badge; removal is offered only for an edge that has one', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    const badge = w.find('[data-testid=edge-delay-badge]')
    expect(badge.text()).toContain('2s')
    await badge.trigger('click', { clientX: 30, clientY: 40 })
    let menu = w.findComponent(DelayEditorMenu)
    expect(menu.props()).toMatchObject({
      delay: { duration: 2, unit: 's' },
      canRemove: true,
      position: { x: 30, y: 40 },
    })
    menu.vm.$emit('save', { duration: 1500, unit: 'ms' })
    expect(lastEdges(w)!.map((e) => e.delayMs)).toEqual([undefined, 1500])
    menu.vm.$emit('remove')
    expect(lastEdges(w)!.map((e) => e.delayMs)).toEqual([undefined, undefined])
    menu.vm.$emit('close')
    await flushPromises()
    w.findAllComponents(DeletableEdge)[0].vm.$emit('open-delay-editor', 'e1', 0, 0)
    await flushPromises()
    menu = w.findComponent(DelayEditorMenu)
    expect(menu.props()).toMatchObject({ delay: { duration: 0, unit: 'ms' }, canRemove: false })
  })

  it('selects a clicked node but never the start node, and clears on the empty canvas', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    flowOf(w).vm.$emit('node-click', { node: { id: 'start' }, event: new MouseEvent('click') })
    flowOf(w).vm.$emit('node-click', { node: { id: 'a' }, event: new MouseEvent('click') })
    flowOf(w).vm.$emit('pane-click', new MouseEvent('click'))
    expect(w.emitted('select-node')).toEqual([['a'], [null]])
  })

  it('in read-only mode selects, drags and connects nothing and shows no add controls', async () => {
    const nodes = [node('start', 'start'), node('if', 'if', 400, 0)]
    const w = await mountCanvas(nodes, [edge('e1', 'start', 'if')], { readOnly: true })
    expect(flowOf(w).props()).toMatchObject({
      nodesDraggable: false,
      nodesConnectable: false,
      elementsSelectable: false,
      panOnDrag: true,
    })
    flowOf(w).vm.$emit('node-click', { node: { id: 'if' }, event: new MouseEvent('click') })
    flowOf(w).vm.$emit('connect', { source: 'start', target: 'if', sourceHandle: 'next', targetHandle: 'in' })
    flowOf(w).vm.$emit('node-drag-stop', {
      node: { id: 'if', position: { x: 1, y: 1 } },
      nodes: [],
      event: new MouseEvent('mouseup'),
    })
    expect(w.emitted('select-node')).toBeUndefined()
    expect(w.emitted('connect')).toBeUndefined()
    expect(w.emitted('update:nodes')).toBeUndefined()
    await w.find('[data-node-id=if]').trigger('mouseenter')
    expect(
      w.findAll('[data-testid=node-hover-menu], [data-testid=add-node-inline], [data-testid=chain-add-slot]'),
    ).toHaveLength(0)
  })

  it('passes a finished connection on unchanged', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    const connection = { source: 'b', sourceHandle: 'next', target: 'a', targetHandle: 'in' }
    flowOf(w).vm.$emit('connect', connection)
    expect(w.emitted('connect')).toEqual([[connection]])
  })

  it('snaps while Control is held even with the toggle off, until the key or the window is let go', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    expect(flowOf(w).props('snapToGrid')).toBe(false)
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Control' }))
    await flushPromises()
    expect(flowOf(w).props('snapToGrid')).toBe(true)
    expect(flowOf(w).props('snapGrid')).toEqual([16, 16])
    window.dispatchEvent(new KeyboardEvent('keyup', { key: 'Control' }))
    await flushPromises()
    expect(flowOf(w).props('snapToGrid')).toBe(false)
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Control' }))
    window.dispatchEvent(new Event('blur'))
    await flushPromises()
    expect(flowOf(w).props('snapToGrid')).toBe(false)
    await w.find('[data-testid=graph-snap]').trigger('click')
    expect(flowOf(w).props('snapToGrid')).toBe(true)
  })

  it('undo and redo are inert while there is nothing to undo or redo', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges, { canUndo: false, canRedo: true })
    await w.find('[data-testid=graph-undo]').trigger('click')
    await w.find('[data-testid=graph-redo]').trigger('click')
    await w.find('[data-testid=graph-auto-layout]').trigger('click')
    expect(w.emitted('undo')).toBeUndefined()
    expect(w.emitted('redo')).toEqual([[]])
    expect(w.emitted('auto-layout')).toEqual([[]])
  })

  it('moving a node draws it at the new place without drawing its component again', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    const action = w.findAllComponents(ActionNode).find((c) => c.props('id') === 'a')!
    const before = action.vm.$.subTree
    for (const x of [420, 440, 460]) {
      flowOf(w).vm.$emit('nodes-change', [{ type: 'position', id: 'a', position: { x, y: 8 }, dragging: true }])
      await flushPromises()
    }
    const box = w.find('.vue-flow__node[data-id="a"]').element as HTMLElement
    expect(box.style.transform).toBe('translate(460px,8px)')
    expect(action.vm.$.subTree).toBe(before)
    // The move stays on the canvas until the drag ends.
    expect(w.emitted('update:nodes')).toBeUndefined()
  })

  it.each([
    ['action', 'a', 'execute', [], 'execute-node', ['a']],
    ['action', 'a', 'toggle-enabled', [], 'toggle-node-enabled', ['a']],
    ['action', 'a', 'duplicate', [], 'duplicate-node', ['a']],
    ['action', 'a', 'change-type', ['move_mouse'], 'change-node-type', ['a', 'move_mouse']],
    ['action', 'a', 'delete', [], 'delete-node', ['a']],
    ['logic', 'c', 'execute', [], 'execute-node', ['c']],
    ['logic', 'c', 'delete', [], 'delete-node', ['c']],
  ])('a %s node %s event reaches the view as %s', async (kind, id, event, args, emitted, expected) => {
    const w = await mountCanvas(
      [node('start', 'start'), node('a', 'left_click', 300), node('c', 'if', 600)],
      [edge('e1', 'start', 'a')],
    )
    const component = kind === 'action' ? ActionNode : LogicNode
    const target = w.findAllComponents(component).find((c) => c.props('id') === id)!
    target.vm.$emit(event, ...args)
    expect(w.emitted(emitted)).toEqual([expected])
  })

  it('a node added from a logic node branch goes after that node on that branch', async () => {
    const w = await mountCanvas([node('start', 'start'), node('c', 'if', 300)], [edge('e1', 'start', 'c')])
    w.findComponent(LogicNode).vm.$emit('add-branch-node', 'false', 'left_click')
    const added = lastNodes(w)!.at(-1)!
    expect(added.type).toBe('left_click')
    expect(lastEdges(w)!.at(-1)).toMatchObject({ source: 'c', sourceHandle: 'false', target: added.id })
  })

  it('the dotted background follows the pan and zoom', async () => {
    const { nodes, edges } = linear()
    const w = await mountCanvas(nodes, edges)
    const flow = (
      w.vm as unknown as { flow: { setViewport: (v: { x: number; y: number; zoom: number }) => Promise<boolean> } }
    ).flow
    await flow.setViewport({ x: 30, y: -12, zoom: 1.5 })
    await flushPromises()
    const root = w.find('[data-testid=graph-canvas]').element as HTMLElement
    expect(root.style.backgroundSize).toBe('24px 24px')
    expect(root.style.backgroundPosition).toBe('30px -12px')
  })
})
