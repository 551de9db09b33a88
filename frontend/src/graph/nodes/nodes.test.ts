import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { autoUnmount } from '@/testing/autoUnmount'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { useSettings } from '@/settings/useSettings'
import GraphCanvas from '@/graph/canvas/GraphCanvas.vue'
import type { GraphEdge, GraphNode } from '@/graph/model/types'
import AddNodeInline from './AddNodeInline.vue'
import addInlineSource from './AddNodeInline.vue?raw'
import chainSlotSource from './ChainAddSlot.vue?raw'
import NodeInspector from './NodeInspector.vue'
import NodePalette from './NodePalette.vue'
import PalettePanel from './PalettePanel.vue'
import { HOVER_OPEN_DELAY_MS } from './useHoverOpen'
import { installCanvasDom } from '@/testing/canvasDom'

beforeAll(installCanvasDom)
autoUnmount()
let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installFakeShell({
    commands: { get_all_settings: () => ({}), set_setting: () => null, get_all_global_variables: () => [] },
  })
})
afterEach(async () => {
  const settings = useSettings()
  await settings.setHoverToOpenPalette(false)
  await settings.setGraphOrientation('horizontal')
  shell.uninstall()
  document.body.innerHTML = ''
  vi.useRealTimers()
})

const global = { plugins: [i18n] }
const node = (
  id: string,
  type: string,
  parameters: Record<string, unknown> = {},
  extra: Partial<GraphNode> = {},
): GraphNode => ({ id, type, label: type, parameters, position: { x: 0, y: 0 }, ...extra })
const edge = (id: string, source: string, target: string, extra: Partial<GraphEdge> = {}): GraphEdge => ({
  id,
  source,
  sourceHandle: 'next',
  target,
  targetHandle: 'in',
  ...extra,
})

async function mountCanvas(nodes: GraphNode[], edges: GraphEdge[], props: Record<string, unknown> = {}) {
  const wrapper = mount(GraphCanvas, { props: { nodes, edges, ...props }, global, attachTo: document.body })
  await flushPromises()
  return wrapper
}
type Canvas = Awaited<ReturnType<typeof mountCanvas>>
const nodeEl = (w: Canvas, id: string) => w.find(`[data-node-id="${id}"]`)
const handleSide = (w: Canvas, id: string, handle: string) => {
  const el = nodeEl(w, id).find(`.vue-flow__handle[data-handleid="${handle}"]`)
  return ['top', 'bottom', 'left', 'right'].find((side) => el.classes().includes(`vue-flow__handle-${side}`))
}
const panelItems = () =>
  [...document.querySelectorAll('[data-palette-panel] [data-testid=palette-item]')].map((e) =>
    e.getAttribute('data-type'),
  )

describe('logic nodes', () => {
  it.each([
    [
      'horizontal',
      { in: 'left', true: 'right', false: 'right', check: 'bottom', 'check-end': 'bottom' },
      { true: 'top', false: 'top' },
    ],
    [
      'vertical',
      { in: 'top', true: 'bottom', false: 'bottom', check: 'right', 'check-end': 'right' },
      { true: 'left', false: 'left' },
    ],
  ])('an if node in %s orientation', async (orientation, sides, offsets) => {
    await useSettings().setGraphOrientation(orientation)
    const w = await mountCanvas([node('start', 'start'), node('if', 'if')], [])
    await flushPromises()
    for (const [handle, side] of Object.entries(sides))
      expect([handle, handleSide(w, 'if', handle)]).toEqual([handle, side])
    const trueHandle = nodeEl(w, 'if').find('.vue-flow__handle[data-handleid="true"]').element as HTMLElement
    const falseHandle = nodeEl(w, 'if').find('.vue-flow__handle[data-handleid="false"]').element as HTMLElement
    expect(trueHandle.style.getPropertyValue(offsets.true)).toBe('30%')
    expect(falseHandle.style.getPropertyValue(offsets.false)).toBe('70%')
  })

  it('an if node whose true edge exists offers to add on false only; the chain slot goes once the chain has a node', async () => {
    const w = await mountCanvas(
      [node('start', 'start'), node('if', 'if'), node('t', 'left_click'), node('c', 'compare_variable')],
      [
        edge('1', 'if', 't', { sourceHandle: 'true' }),
        edge('2', 'if', 'c', { sourceHandle: 'check' }),
        edge('3', 'c', 'if', { targetHandle: 'check-end' }),
      ],
    )
    const buttons = nodeEl(w, 'if').findAll('[data-testid=add-node-inline]')
    expect(buttons.map((b) => b.attributes('data-branch'))).toEqual(['false'])
    expect(nodeEl(w, 'if').find('[data-testid=chain-add-slot]').exists()).toBe(false)
  })

  it('adds a first check from the chain slot, with the edge back to the if node', async () => {
    const w = await mountCanvas([node('start', 'start'), node('if', 'if')], [])
    await nodeEl(w, 'if').find('[data-testid=chain-add-button]').trigger('click')
    expect(panelItems()).toEqual([
      'compare_variable',
      'compare_key_pressed',
      'compare_system',
      'compare_window_app',
      'compare_screen_detection',
    ])
    ;(document.querySelector('[data-palette-panel] [data-type=compare_system]') as HTMLElement).click()
    const nodes = w.emitted('update:nodes')![0][0] as GraphNode[]
    const edges = w.emitted('update:edges')![0][0] as GraphEdge[]
    const added = nodes.at(-1)!
    expect(added.type).toBe('compare_system')
    expect(edges.map((e) => `${e.source}:${e.sourceHandle}->${e.target}:${e.targetHandle}`)).toEqual([
      `if:check->${added.id}:in`,
      `${added.id}:next->if:check-end`,
    ])
    await flushPromises()
    expect(document.querySelector('[data-palette-panel]')).toBeNull()
  })

  it.each(['loop', 'while'])(
    'adds the first action of a %s body from the slot under it, any action, with the edge back to the loop',
    async (type) => {
      const w = await mountCanvas([node('start', 'start'), node('l', type)], [])
      const button = nodeEl(w, 'l').find('[data-testid=chain-add-button]')
      expect(button.attributes('title')).toBe('Actions')
      await button.trigger('click')
      const group = document.querySelector('[data-palette-panel] [data-testid=palette-group]') as HTMLElement | null
      group?.click()
      await flushPromises()
      const item = document.querySelector('[data-palette-panel] [data-type=left_click]') as HTMLElement
      expect(item).not.toBeNull()
      item.click()
      const added = (w.emitted('update:nodes')![0][0] as GraphNode[]).at(-1)!
      const edges = w.emitted('update:edges')![0][0] as GraphEdge[]
      expect(edges.map((e) => `${e.source}:${e.sourceHandle}->${e.target}:${e.targetHandle}`)).toEqual([
        `l:body->${added.id}:in`,
        `${added.id}:next->l:loop-end`,
      ])
    },
  )

  it.each([
    ['loop', { mode: 'count', iterations: 5 }, '5 fois'],
    ['stop', {}, 'Succès'],
    ['stop', { outcome: 'failure' }, 'Échec'],
    ['while', { variableId: 'n', operator: 'lessThan', value: 3 }, 'n < 3'],
    ['while', { variableId: 'n' }, null],
    ['if', { anything: 1 }, null],
  ])('a %s node with %j sums up as %s', async (type, parameters, summary) => {
    const w = await mountCanvas([node('start', 'start'), node('n1', type, parameters)], [])
    const line = nodeEl(w, 'n1').find('[data-testid=logic-summary]')
    expect(line.exists() ? line.text() : null).toBe(summary)
  })
})

describe('action nodes', () => {
  it.each([
    ['failed in the last run though disabled', { isEnabled: false }, { failedNodeId: 'a' }, 'failed-last-run'],
    ['passed in the shown run', {}, { executionNodeStatus: { a: 'passed' } }, 'passed'],
    ['disabled', { isEnabled: false }, {}, 'disabled'],
    ['missing a required parameter', {}, {}, 'invalid'],
  ])('%s', async (_name, extra, overlay, state) => {
    const w = await mountCanvas([node('start', 'start'), node('a', 'text_category', {}, extra)], [], overlay)
    expect(nodeEl(w, 'a').attributes('data-state')).toBe(state)
  })

  it('shows a failed step with its error text under the node', async () => {
    const w = await mountCanvas([node('start', 'start'), node('a', 'left_click', { x: 3, y: 4 })], [], {
      executionNodeStatus: new Map([['a', 'failed']]),
      executionNodeErrors: new Map([['a', 'Window not found']]),
    })
    expect(nodeEl(w, 'a').find('[data-testid=node-error]').text()).toBe('Window not found')
  })

  it('a node at an end of a check chain offers only the check kinds to change into', async () => {
    const w = await mountCanvas(
      [node('start', 'start'), node('if', 'if'), node('c', 'compare_variable')],
      [edge('1', 'if', 'c', { sourceHandle: 'check' }), edge('2', 'c', 'if', { targetHandle: 'check-end' })],
    )
    await nodeEl(w, 'c').trigger('mouseenter')
    const change = nodeEl(w, 'c').find('[data-testid=hover-change-type]')
    expect(change.attributes('title')).toBe('Changer le type de condition')
    await change.trigger('click', { clientX: 300, clientY: 200 })
    await flushPromises()
    const selector = document.querySelector('[data-testid=node-type-selector]') as HTMLElement
    expect(selector.querySelector('.palette-panel__title')!.textContent).toBe('Changer le type de condition')
    expect(selector.style.left).toBe('172px')
    expect(selector.style.top).toBe('208px')
    expect(panelItems()).toHaveLength(5)
    ;(selector.querySelector('[data-type=compare_window_app]') as HTMLElement).click()
    expect(w.emitted('change-node-type')).toEqual([['c', 'compare_window_app']])
  })

  it('passes the hover menu on as node events', async () => {
    const w = await mountCanvas([node('start', 'start'), node('a', 'left_click')], [])
    await nodeEl(w, 'a').trigger('mouseenter')
    for (const button of ['hover-execute', 'hover-toggle', 'hover-duplicate', 'hover-delete'])
      await nodeEl(w, 'a').find(`[data-testid=${button}]`).trigger('click')
    expect([
      w.emitted('execute-node'),
      w.emitted('toggle-node-enabled'),
      w.emitted('duplicate-node'),
      w.emitted('delete-node'),
    ]).toEqual([[['a']], [['a']], [['a']], [['a']]])
    expect(nodeEl(w, 'a').find('[data-testid=hover-toggle]').attributes('title')).toBe('Désactiver')
  })
})

describe('add buttons', () => {
  function mountButton() {
    return mount(AddNodeInline, { global, attachTo: document.body })
  }
  const press = (w: ReturnType<typeof mountButton>, dx: number) => {
    const button = w.find('[data-testid=add-node-button]').element
    button.dispatchEvent(new MouseEvent('mousedown', { button: 0, clientX: 100, clientY: 100, bubbles: true }))
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 100 + dx, clientY: 100 }))
    window.dispatchEvent(new MouseEvent('mouseup', { clientX: 100 + dx, clientY: 100 }))
    ;(button as HTMLElement).click()
  }

  it.each([
    [3, false, true],
    [4, true, false],
  ])(
    'a press that moves %d px starts a connection: %s; the click opens the palette: %s',
    async (dx, connects, opens) => {
      const w = mountButton()
      press(w, dx)
      await flushPromises()
      expect(w.emitted('start-connection') !== undefined).toBe(connects)
      expect(document.querySelector('[data-palette-panel]') !== null).toBe(opens)
    },
  )

  it('a drag from the add button of the start node starts no connection', async () => {
    const w = await mountCanvas([node('start', 'start')], [])
    const handle = nodeEl(w, 'start').find('.vue-flow__handle[data-handleid="next"]').element
    const pressed = vi.fn()
    handle.addEventListener('mousedown', pressed)
    const button = nodeEl(w, 'start').find('[data-testid=add-node-button]').element
    button.dispatchEvent(new MouseEvent('mousedown', { button: 0, clientX: 0, clientY: 0, bubbles: true }))
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 10, clientY: 0 }))
    ;(button as HTMLElement).click()
    await flushPromises()
    expect(pressed).not.toHaveBeenCalled()
    expect(document.querySelector('[data-palette-panel]')).toBeNull()
  })

  it('a drag from the add button of an action node starts a connection from its next handle', async () => {
    const w = await mountCanvas([node('start', 'start'), node('a', 'left_click')], [])
    const handle = nodeEl(w, 'a').find('.vue-flow__handle[data-handleid="next"]').element
    const pressed = vi.fn()
    handle.addEventListener('mousedown', pressed)
    const button = nodeEl(w, 'a').find('[data-testid=add-node-button]').element
    button.dispatchEvent(new MouseEvent('mousedown', { button: 0, clientX: 0, clientY: 0, bubbles: true }))
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 0, clientY: 8 }))
    expect(pressed).toHaveBeenCalledTimes(1)
    expect(pressed.mock.calls[0][0]).toMatchObject({ clientX: 0, clientY: 8, button: 0 })
  })

  it('adds the chosen type after the node on its handle and closes on a click outside', async () => {
    const w = await mountCanvas([node('start', 'start')], [])
    await nodeEl(w, 'start').find('[data-testid=add-node-button]').trigger('click')
    document.body.click()
    await flushPromises()
    expect(document.querySelector('[data-palette-panel]')).toBeNull()
    await nodeEl(w, 'start').find('[data-testid=add-node-button]').trigger('click')
    ;(document.querySelector('[data-group="radialMenu.conditions.title"]') as HTMLElement).click()
    await flushPromises()
    expect(panelItems()).toEqual(['if', 'loop', 'while', 'stop'])
    ;(document.querySelector('[data-palette-panel] [data-type=if]') as HTMLElement).click()
    const added = (w.emitted('update:nodes')![0][0] as GraphNode[]).at(-1)!
    expect(added).toMatchObject({ type: 'if', label: 'if', position: { x: 200 + 80, y: 0 } })
    expect(
      (w.emitted('update:edges')![0][0] as GraphEdge[]).map((e) => `${e.source}:${e.sourceHandle}->${e.target}`),
    ).toEqual([`start:next->${added.id}`])
  })
})

describe('handles under the add controls', () => {
  // The inline add button's connector starts on the "next" handle and the chain slot's
  // bracket stands on the chain handles; a press there must reach the handle, so only
  // the buttons take the pointer.
  it.each([
    ['AddNodeInline', addInlineSource, 'add-inline', 'add-inline__button'],
    ['ChainAddSlot', chainSlotSource, 'chain-slot', 'chain-slot__button'],
  ])('%s lets the pointer through everywhere but its button', (_, source, container, button) => {
    const rule = (selector: string) => new RegExp(`\\.${selector}\\s*\\{([^}]*)\\}`).exec(source)?.[1] ?? ''
    expect(rule(container)).toMatch(/pointer-events:\s*none/)
    expect(rule(button)).toMatch(/pointer-events:\s*auto/)
  })
})

describe('palette groups', () => {
  async function openPalette() {
    const w = mount(NodePalette, { global, attachTo: document.body })
    await w.find('[data-testid=node-palette-button]').trigger('click')
    return w
  }
  const header = (key: string) => document.querySelector(`[data-group="${key}"]`) as HTMLElement

  it('with hovering off, entering a header opens nothing; a click opens it and closes the other', async () => {
    vi.useFakeTimers()
    await openPalette()
    header('radialMenu.mouseActions.title').dispatchEvent(new MouseEvent('mouseenter'))
    vi.advanceTimersByTime(HOVER_OPEN_DELAY_MS * 2)
    await flushPromises()
    expect(panelItems()).toEqual([])
    header('radialMenu.mouseActions.title').click()
    await flushPromises()
    expect(panelItems()).toHaveLength(6)
    header('radialMenu.runMacro.title').click()
    await flushPromises()
    expect(panelItems()).toEqual(['run_macro'])
    header('radialMenu.runMacro.title').click()
    await flushPromises()
    expect(panelItems()).toEqual([])
  })

  it('with hovering on, a group opens 300 ms after the pointer enters and not when it leaves sooner', async () => {
    await useSettings().setHoverToOpenPalette(true)
    vi.useFakeTimers()
    await openPalette()
    header('radialMenu.simpleKeyboard.title').dispatchEvent(new MouseEvent('mouseenter'))
    vi.advanceTimersByTime(HOVER_OPEN_DELAY_MS - 1)
    header('radialMenu.simpleKeyboard.title').dispatchEvent(new MouseEvent('mouseleave'))
    vi.advanceTimersByTime(HOVER_OPEN_DELAY_MS)
    await flushPromises()
    expect(panelItems()).toEqual([])
    header('radialMenu.simpleKeyboard.title').dispatchEvent(new MouseEvent('mouseenter'))
    vi.advanceTimersByTime(HOVER_OPEN_DELAY_MS - 1)
    await flushPromises()
    expect(panelItems()).toEqual([])
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(panelItems()).toEqual(['key_category', 'text_category'])
  })

  it('a dragged item carries its type for the canvas and closes the palette', async () => {
    const w = await openPalette()
    header('radialMenu.misc.variables').click()
    await flushPromises()
    const item = document.querySelector('[data-palette-panel] [data-type=variable]') as HTMLElement
    expect(item.textContent).toContain('Variable')
    const data = new Map<string, string>()
    const event = new Event('dragstart', { bubbles: true }) as DragEvent
    Object.defineProperty(event, 'dataTransfer', {
      value: { setData: (k: string, v: string) => data.set(k, v), effectAllowed: '' },
    })
    item.dispatchEvent(event)
    await flushPromises()
    expect(data.get('application/velto-node-type')).toBe('variable')
    expect(document.querySelector('[data-palette-panel]')).toBeNull()
    expect(w.emitted('add-node')).toBeUndefined()
  })

  it('names every group and item in both languages', async () => {
    for (const locale of ['fr', 'en']) {
      i18n.global.locale.value = locale
      const w = await openPalette()
      for (const el of document.querySelectorAll('[data-testid=palette-group]')) (el as HTMLElement).click()
      await flushPromises()
      const texts = [
        ...document.querySelectorAll(
          '[data-palette-panel] [data-testid=palette-group], [data-palette-panel] [data-testid=palette-item]',
        ),
      ].map((e) => e.textContent!.trim())
      expect(texts.every((text) => text !== '' && !text.includes('.'))).toBe(true)
      w.unmount()
    }
  })
})

describe('palette panel placement', () => {
  // jsdom's window is 1024 × 768.
  it.each([
    [
      'high in the window: under its point, 70 % of the height at most',
      { x: 300, y: 100 },
      { left: '172px', top: '108px', maxHeight: '537px' },
    ],
    [
      'low: lifted to keep 200 px, and no taller than the room below',
      { x: 300, y: 700 },
      { left: '172px', top: '560px', maxHeight: '200px' },
    ],
    [
      'at the right edge: moved left inside the window',
      { x: 1020, y: 400 },
      { left: '760px', top: '408px', maxHeight: '352px' },
    ],
  ])('%s', async (_, at, want) => {
    mount(PalettePanel, { props: { title: 'Actions', at }, global, attachTo: document.body })
    await flushPromises()
    const panel = document.querySelector('[data-palette-panel]') as HTMLElement
    expect({ left: panel.style.left, top: panel.style.top, maxHeight: panel.style.maxHeight }).toEqual(want)
  })
})

describe('node inspector', () => {
  it.each([
    ['if', 'ConditionIfEditor'],
    ['left_click', 'MouseClickEditor'],
    ['compare_variable', 'CompareVariableEditor'],
    ['some_unknown_type', 'DefaultActionEditor'],
  ])('hosts the editor of a %s node', async (type, editor) => {
    const w = mount(NodeInspector, { props: { node: node('n', type) }, global, attachTo: document.body })
    await vi.waitFor(() => expect(document.querySelector('[data-editor]')!.children.length).toBeGreaterThan(0), {
      timeout: 15_000,
    })
    expect(document.querySelector('[data-editor]')!.getAttribute('data-editor')).toBe(editor)
    w.unmount()
  })

  it('hands each editor update back with the node id and closes from the backdrop or the back button', async () => {
    const w = mount(NodeInspector, {
      props: { node: node('n', 'left_click', { button: 'left' }) },
      global,
      attachTo: document.body,
    })
    await vi.waitFor(() => expect(document.querySelector('[data-editor]')!.children.length).toBeGreaterThan(0), {
      timeout: 15_000,
    })
    const factory = w.findComponent({ name: 'ActionEditorFactory' })
    factory.vm.$emit('update', { id: 'n', type: 'left-click', parameters: { button: 'right' } })
    expect(w.emitted('update-node')!.at(-1)).toEqual(['n', { button: 'right' }])
    ;(document.querySelector('[data-testid=inspector-back]') as HTMLElement).click()
    ;(document.querySelector('[data-testid=node-inspector]') as HTMLElement).click()
    expect(w.emitted('close')).toHaveLength(2)
  })
})
