import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive, ref, type Ref } from 'vue'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { notifications, resetToasts } from '@/services/toasts'
import type { EditorAction, EditorTab, MacroContent, ViewMode } from '@/macros/types'
import type { GraphEdge, GraphNode, PageGraph } from '@/graph/model'
import { GRAPH_UNDO_LIMIT, useGraphEditor } from './useGraphEditor'

i18n.global.locale.value = 'fr'

const act = (id: string, type = 'left-click', extra: Partial<EditorAction> = {}): EditorAction => ({
  id,
  type,
  parameters: {},
  ...extra,
})
const delay = (id: string, duration: number, unit: string, extra: Partial<EditorAction> = {}): EditorAction => ({
  id,
  type: 'delay',
  parameters: { duration, unit },
  ...extra,
})
const node = (id: string, type = 'left-click', extra: Partial<GraphNode> = {}): GraphNode => ({
  id,
  type,
  label: type,
  parameters: {},
  position: { x: 0, y: 0 },
  ...extra,
})
const edge = (
  id: string,
  source: string,
  target: string,
  sourceHandle = 'next',
  extra: Partial<GraphEdge> = {},
): GraphEdge => ({
  id,
  source,
  sourceHandle,
  target,
  targetHandle: 'in',
  ...extra,
})
const link = (e: GraphEdge) =>
  `${e.source}.${e.sourceHandle}>${e.target}.${e.targetHandle}${e.delayMs ? `@${e.delayMs}` : ''}`

interface Fixture {
  tabs: EditorTab[]
  active: Ref<EditorTab | null>
  orientation: Ref<string>
  readOnly: Ref<boolean>
  rebased: Array<[string, EditorAction[]]>
  editor: ReturnType<typeof useGraphEditor>
  activate(id: string): Promise<void>
}

function tabOf(id: string, content: Partial<MacroContent>, viewMode: ViewMode = 'graph'): EditorTab {
  return {
    id,
    name: id,
    macroId: `macro-${id}`,
    content: { name: id, actions: [], ...content },
    isModified: false,
    viewMode,
  }
}

function fixture(tabs: EditorTab[], orientation = 'horizontal'): Fixture {
  const state = reactive({ tabs, activeId: tabs[0]?.id ?? null }) as { tabs: EditorTab[]; activeId: string | null }
  const active = ref<EditorTab | null>(null) as Ref<EditorTab | null>
  const sync = () => (active.value = state.tabs.find((tab) => tab.id === state.activeId) ?? null)
  sync()
  const orientationRef = ref(orientation)
  const readOnly = ref(false)
  const rebased: Array<[string, EditorAction[]]> = []
  const editor = useGraphEditor({
    activeTab: active,
    updateTabContent: (tabId, part) => {
      const tab = state.tabs.find((candidate) => candidate.id === tabId)!
      tab.content = { ...tab.content, ...part }
      tab.isModified = true
      sync()
    },
    setTabViewMode: (tabId, mode) => {
      state.tabs.find((candidate) => candidate.id === tabId)!.viewMode = mode
      sync()
    },
    orientation: () => orientationRef.value,
    defaultsEnabled: () => true,
    readOnly: () => readOnly.value,
    rebaseListHistory: (tabId, actions) => rebased.push([tabId, actions]),
    afterUpdate: (work) => work(),
  })
  return {
    tabs: state.tabs,
    active,
    orientation: orientationRef,
    readOnly,
    rebased,
    editor,
    async activate(id: string) {
      state.activeId = id
      sync()
      await nextTick()
    },
  }
}

const graphOf = (f: Fixture) => f.editor.currentGraph.value!
const content = (f: Fixture) => f.active.value!.content

let shell: FakeShell
beforeEach(() => {
  resetToasts()
  shell = installFakeShell({ commands: { execute_macro_actions_from_editor: () => null } })
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  shell.uninstall()
  vi.restoreAllMocks()
})

// start → a → b (a non-linear graph needs a logic node: "if" is added where asked)
function ifGraph(): PageGraph {
  return {
    nodes: [node('start', 'start'), node('i', 'if'), node('t'), node('f')],
    edges: [edge('e1', 'start', 'i'), edge('e2', 'i', 't', 'true'), edge('e3', 'i', 'f', 'false')],
  }
}

describe('loading a tab into the node view', () => {
  it('builds the graph of a list, lays it out and stores the list again with every delay it had', () => {
    const list = [
      delay('d0', 1, 's', { isEnabled: false }),
      act('a'),
      delay('d1', 2, 's', { repeat: 3 }),
      act('b'),
      delay('d2', 5, 's'),
    ]
    const f = fixture([tabOf('t1', { actions: list })])
    expect(graphOf(f).nodes.map((n) => [n.id, n.position.x, n.position.y])).toEqual([
      ['start', 40, 120],
      ['a', 380, 120],
      ['b', 720, 120],
    ])
    expect(f.active.value!.isModified).toBe(true)
    expect(content(f).graph).toBeUndefined()
    expect(content(f).actions.map((a) => a.id)).toEqual(['d0', 'a', 'd1', 'b', 'd2'])
    expect(content(f).actions[1]).toMatchObject({ positionX: 380, positionY: 120 })
    expect(content(f).actions[2]).toEqual(list[2])
    expect(f.editor.canUndoGraph.value).toBe(false)
  })

  it('drops dangling edges of a stored graph and stores the cleaned graph', () => {
    const stored = ifGraph()
    stored.edges.push(edge('gone', 'f', 'nowhere'))
    const f = fixture([tabOf('t1', { graph: stored })])
    expect(graphOf(f).edges.map((e) => e.id)).toEqual(['e1', 'e2', 'e3'])
    expect((content(f).graph!.edges as GraphEdge[]).map((e) => e.id)).toEqual(['e1', 'e2', 'e3'])
    expect(content(f).actions).toEqual([])
  })

  it('reads a stored graph without page fields and lays it out', () => {
    const stored = {
      nodes: [
        { id: 'start', type: 'start' },
        { id: 'i', type: 'if', parameters: { a: 1 } },
      ],
      edges: [{ id: 'e', source: 'start', sourceHandle: 'next', target: 'i' }],
    }
    const f = fixture([tabOf('t1', { graph: stored })])
    expect(graphOf(f).nodes).toEqual([
      { id: 'start', type: 'start', label: 'start', parameters: {}, position: { x: 0, y: 0 } },
      { id: 'i', type: 'if', label: 'if', parameters: { a: 1 }, position: { x: 340, y: 0 } },
    ])
  })
})

describe('the storage rule', () => {
  it('stores a graph with an if node as a graph with no actions, and a list again once it is gone', () => {
    const f = fixture([tabOf('t1', { actions: [act('a')] })])
    f.editor.addNode('if')
    const added = graphOf(f).nodes.at(-1)!
    expect(added).toMatchObject({ type: 'if', label: 'if', position: { x: 260, y: 120 + 40 * 2 } })
    // A palette node is not stored on its own.
    expect(content(f).graph).toBeUndefined()
    f.editor.connect({ source: 'a', target: added.id })
    expect(content(f).actions).toEqual([])
    expect((content(f).graph!.nodes as GraphNode[]).map((n) => n.type)).toEqual(['start', 'left-click', 'if'])
    expect(f.rebased.at(-1)).toEqual(['t1', []])
    f.editor.deleteGraphNode(added.id)
    expect(content(f).graph).toBeUndefined()
    expect(content(f).actions.map((a) => a.id)).toEqual(['a'])
    expect(f.rebased.at(-1)![1].map((a) => a.id)).toEqual(['a'])
  })

  it('refuses the list view while the graph is not linear and allows it for a linear one', async () => {
    const f = fixture([tabOf('t1', { graph: ifGraph() })])
    expect(f.editor.listViewAvailable.value).toBe(false)
    f.editor.switchViewMode('list')
    expect(f.active.value!.viewMode).toBe('graph')
    f.editor.changeNodeType('i', 'left_click')
    await nextTick()
    expect(f.editor.listViewAvailable.value).toBe(true)
    f.editor.switchViewMode('list')
    expect(f.active.value!.viewMode).toBe('list')
    expect(content(f).actions.map((a) => [a.id, a.type])).toEqual([
      ['i', 'left_click'],
      ['t', 'left-click'],
    ])
  })

  it('leaves a floating node out of the list, and it is gone after a trip through the list view', async () => {
    const f = fixture([tabOf('t1', { actions: [act('a')] })])
    f.editor.addNode('left_click')
    f.editor.toggleNodeEnabled('a')
    expect(graphOf(f).nodes).toHaveLength(3)
    expect(content(f).actions.map((a) => [a.id, a.isEnabled])).toEqual([['a', false]])
    f.editor.switchViewMode('list')
    await nextTick()
    f.editor.switchViewMode('graph')
    await nextTick()
    expect(graphOf(f).nodes.map((n) => n.id)).toEqual(['start', 'a'])
  })
})

describe('undo', () => {
  it('keeps fifty steps of fifty-one changes', () => {
    const f = fixture([tabOf('t1', { actions: [act('a')] })])
    for (let i = 0; i < GRAPH_UNDO_LIMIT + 1; i++)
      f.editor.updateNodes(graphOf(f).nodes.map((n) => (n.id === 'a' ? { ...n, position: { x: i, y: 0 } } : n)))
    let undone = 0
    while (f.editor.canUndoGraph.value) {
      f.editor.undoGraph()
      undone++
    }
    expect(undone).toBe(GRAPH_UNDO_LIMIT)
    expect(graphOf(f).nodes[1].position.x).toBe(0)
    expect(content(f).actions[0].positionX).toBe(0)
    f.editor.redoGraph()
    expect(graphOf(f).nodes[1].position.x).toBe(1)
    expect(f.editor.canRedoGraph.value).toBe(true)
  })

  it('forgets the history when the tab is loaded again, not after a detour through a list tab', async () => {
    const f = fixture([
      tabOf('t1', { actions: [act('a')] }),
      tabOf('t2', { actions: [act('b')] }),
      tabOf('t3', { actions: [act('c')] }, 'list'),
    ])
    f.editor.toggleNodeEnabled('a')
    await f.activate('t3')
    expect(f.editor.canUndoGraph.value).toBe(false)
    await f.activate('t1')
    expect(f.editor.canUndoGraph.value).toBe(true)
    await f.activate('t2')
    await f.activate('t1')
    expect(f.editor.canUndoGraph.value).toBe(false)
    f.editor.undoGraph()
    expect(graphOf(f).nodes[1].isEnabled).toBe(false)
  })

  it('makes one step of all parameter edits while one node stays selected', async () => {
    const f = fixture([tabOf('t1', { actions: [act('a'), act('b')] })])
    f.editor.selectNode('a')
    await nextTick()
    f.editor.updateNodeParameters('a', { x: 1 })
    f.editor.updateNodeParameters('a', { x: 2 })
    expect(content(f).actions[0].parameters).toEqual({ x: 2 })
    expect(f.editor.canUndoGraph.value).toBe(false)
    f.editor.selectNode(null)
    await nextTick()
    f.editor.undoGraph()
    expect(graphOf(f).nodes[1].parameters).toEqual({})
    expect(f.editor.canUndoGraph.value).toBe(false)
    // A selection without edits leaves no step.
    f.editor.selectNode('b')
    await nextTick()
    f.editor.selectNode(null)
    await nextTick()
    expect(f.editor.canUndoGraph.value).toBe(false)
  })

  it('re-lays the graph out when the orientation changes, as one undo step', async () => {
    const f = fixture([tabOf('t1', { actions: [act('a'), act('i', 'if')] })])
    f.orientation.value = 'vertical'
    await nextTick()
    expect(graphOf(f).nodes.map((n) => [n.position.x, n.position.y])).toEqual([
      [120, 120],
      [120, 240],
      [164, 360],
    ])
    f.editor.undoGraph()
    expect(graphOf(f).nodes.map((n) => n.position.x)).toEqual([40, 380, 720])
  })

  it('takes two steps to undo a node added after another with its edge', () => {
    const f = fixture([tabOf('t1', { actions: [act('a')] })])
    const before = JSON.stringify(graphOf(f))
    f.editor.updateNodes([...graphOf(f).nodes, node('n')])
    f.editor.updateEdges([...graphOf(f).edges, edge('new', 'a', 'n')])
    f.editor.undoGraph()
    expect(graphOf(f).nodes.map((n) => n.id)).toEqual(['start', 'a', 'n'])
    expect(graphOf(f).edges.map((e) => e.id)).not.toContain('new')
    f.editor.undoGraph()
    expect(JSON.stringify(graphOf(f))).toBe(before)
  })
})

describe('node edits', () => {
  it('joins A → C with the delay of A → B when B is deleted', () => {
    const f = fixture([
      tabOf('t1', { actions: [act('a'), delay('d1', 2, 's'), act('b'), delay('d2', 3, 's'), act('c')] }),
    ])
    f.editor.selectNode('b')
    f.editor.deleteGraphNode('b')
    expect(graphOf(f).edges.map(link)).toEqual(['start.next>a.in', 'a.next>c.in@2000'])
    expect(f.editor.selectedNodeId.value).toBeNull()
    expect(
      content(f).actions.map((a) => (a.type === 'delay' ? `${a.parameters.duration}${a.parameters.unit}` : a.id)),
    ).toEqual(['a', '2s', 'c'])
  })

  it('leaves a check chain open and drops other outputs when a chain node is deleted', () => {
    const graph = ifGraph()
    graph.nodes.push(node('c1', 'compare_system'), node('c2', 'compare_variable'))
    graph.edges.push(
      edge('k1', 'i', 'c1', 'check'),
      edge('k2', 'c1', 'c2'),
      edge('k3', 'c2', 'i', 'next', { targetHandle: 'check-end' }),
    )
    const f = fixture([tabOf('t1', { graph })])
    f.editor.deleteGraphNode('c1')
    expect(graphOf(f).edges.map(link)).toEqual([
      'start.next>i.in',
      'i.true>t.in',
      'i.false>f.in',
      'c2.next>i.check-end',
    ])
    f.editor.deleteGraphNode('i')
    expect(graphOf(f).edges.map(link)).toEqual([])
  })

  it('never deletes the start node', () => {
    const f = fixture([tabOf('t1', { actions: [act('a')] })])
    f.editor.deleteGraphNode('start')
    expect(graphOf(f).nodes.map((n) => n.id)).toEqual(['start', 'a'])
    expect(f.editor.canUndoGraph.value).toBe(false)
  })

  it.each([
    ['if', ['start.next>a.in', 'a.true>b.in']],
    ['loop', ['start.next>a.in', 'a.done>b.in']],
    ['stop', ['start.next>a.in']],
    ['variable', ['start.next>a.in', 'a.next>b.in']],
  ])('keeps the way on of an action turned into %s where that type continues', (type, links) => {
    const f = fixture([tabOf('t1', { actions: [act('a'), act('b')] })])
    f.editor.changeNodeType('a', type)
    expect(graphOf(f).edges.map(link)).toEqual(links)
    expect(graphOf(f).nodes[1]).toMatchObject({ id: 'a', type, label: 'left-click' })
  })

  it('detaches the check chain of an if changed to if and drops a way in it cannot take', () => {
    const graph = ifGraph()
    graph.nodes.push(node('c1', 'compare_system'))
    graph.edges.push(edge('k1', 'i', 'c1', 'check'), edge('k2', 'c1', 'i', 'next', { targetHandle: 'check-end' }))
    const f = fixture([tabOf('t1', { graph })])
    f.editor.changeNodeType('i', 'if')
    expect(graphOf(f).edges.map((e) => e.id)).toEqual(['e1', 'e2', 'e3'])
    f.editor.changeNodeType('i', 'loop')
    expect(graphOf(f).edges.map(link)).toEqual(['start.next>i.in', 'i.done>t.in'])
  })

  it('duplicates a node 40 right and 100 down without storing it', () => {
    const f = fixture([tabOf('t1', { actions: [act('a', 'key-category', { parameters: { k: [1] } })] })])
    f.editor.duplicateGraphNode('a')
    const copy = graphOf(f).nodes.at(-1)!
    expect(copy).toMatchObject({ type: 'key-category', parameters: { k: [1] }, position: { x: 420, y: 220 } })
    expect(copy.id).not.toBe('a')
    expect(copy.parameters.k).not.toBe(graphOf(f).nodes[1].parameters.k)
    expect(content(f).actions).toHaveLength(1)
    expect(f.editor.canUndoGraph.value).toBe(true)
  })

  it('connects with the default handles and ignores a half connection', () => {
    const f = fixture([tabOf('t1', { actions: [act('a')] })])
    f.editor.addNode('if')
    const added = graphOf(f).nodes.at(-1)!.id
    f.editor.connect({ source: 'a', target: null })
    expect(graphOf(f).edges).toHaveLength(1)
    f.editor.connect({ source: 'a', target: added, sourceHandle: null, targetHandle: null })
    expect(graphOf(f).edges.map(link).at(-1)).toBe(`a.next>${added}.in`)
  })

  it('does not select while read-only', () => {
    const f = fixture([tabOf('t1', { actions: [act('a')] })])
    f.readOnly.value = true
    f.editor.selectNode('a')
    expect(f.editor.selectedNodeId.value).toBeNull()
  })
})

describe('scaled delays', () => {
  it('shows the scaled list as the graph with no undo step and no store', () => {
    const f = fixture([tabOf('t1', { actions: [act('a'), delay('d', 2, 's'), act('b')] })])
    const stored = content(f).actions
    f.editor.showList([act('a'), delay('d', 4, 's'), act('b')])
    expect(graphOf(f).edges.map(link)).toEqual(['start.next>a.in', 'a.next>b.in@4000'])
    expect(content(f).actions).toBe(stored)
    expect(f.editor.canUndoGraph.value).toBe(false)
  })

  it('leaves the edge delays of a graph content alone', () => {
    const f = fixture([tabOf('t1', { graph: ifGraph() })])
    const shown = graphOf(f)
    f.editor.showList([])
    expect(graphOf(f)).toBe(shown)
  })
})

describe('testing one node', () => {
  it('sends the node alone with its stored type and a repeat of 1', async () => {
    const f = fixture([tabOf('t1', { actions: [act('a', 'key-category', { parameters: { key: 'a' }, repeat: 5 })] })])
    await f.editor.testGraphNode('a')
    await f.editor.testGraphNode('start')
    expect(shell.callsOf('execute_macro_actions_from_editor')).toEqual([
      { actions: [{ id: 'a', action_type: 'key_category', parameters: { key: 'a' }, repeat_count: 1 }] },
    ])
  })

  it('shows the failure toast when the back end refuses an if node', async () => {
    shell.handle('execute_macro_actions_from_editor', () => {
      throw { category: 'validation_error', message: 'Unsupported action type: if' }
    })
    const f = fixture([tabOf('t1', { graph: ifGraph() })])
    await f.editor.testGraphNode('i')
    expect(shell.callsOf('execute_macro_actions_from_editor')[0]).toMatchObject({ actions: [{ action_type: 'if' }] })
    expect(notifications.map((n) => [n.type, n.message])).toEqual([['error', "Échec de l'exécution de l'action"]])
  })
})
