import { describe, expect, it } from 'vitest'
import type { EditorAction } from '@/macros/types'
import {
  actionsToGraph,
  centredOffset,
  findMainChain,
  graphToActions,
  isLinearGraph,
  layoutGraph,
  nodeKind,
  removeDanglingEdges,
  restoreListDelays,
  toEditorType,
  type GraphEdge,
  type GraphNode,
  type PageGraph,
} from './index'

const act = (id: string, type = 'left-click', extra: Partial<EditorAction> = {}): EditorAction => ({
  id,
  type,
  parameters: { tag: id },
  ...extra,
})
const delay = (duration: unknown, unit?: unknown, extra: Partial<EditorAction> = {}): EditorAction => ({
  id: `d${Math.random()}`,
  type: 'delay',
  parameters: unit === undefined ? { duration } : { duration, unit },
  ...extra,
})
const node = (id: string, type = 'left-click', x = 0, y = 0, extra: Partial<GraphNode> = {}): GraphNode => ({
  id,
  type,
  label: type,
  parameters: {},
  position: { x, y },
  ...extra,
})
const edge = (source: string, target: string, sourceHandle = 'next', extra: Partial<GraphEdge> = {}): GraphEdge => ({
  id: `${source}-${sourceHandle}-${target}`,
  source,
  sourceHandle,
  target,
  targetHandle: 'in',
  ...extra,
})
const positions = (graph: PageGraph) => Object.fromEntries(graph.nodes.map((n) => [n.id, [n.position.x, n.position.y]]))

describe('node kinds and types', () => {
  it.each([
    ['start', 'start', 120],
    ['if', 'logic', 164],
    ['stop', 'logic', 164],
    ['variable', 'action', 120],
    ['compare_system', 'action', 120],
    ['left_click', 'action', 120],
  ])('%s is a %s node, centred on 220 at %d', (type, kind, x) => {
    expect(nodeKind(type)).toBe(kind)
    expect(centredOffset(type, 220)).toBe(x)
  })

  it.each([
    ['left_click', 'left-click'],
    ['key_category', 'key-category'],
    ['left-click', 'left-click'],
    ['if', 'if'],
    ['compare_variable', 'compare_variable'],
    ['start', 'start'],
    ['application_launch', 'application_launch'],
  ])('toEditorType(%s) is %s', (type, editor) => {
    expect(toEditorType(type)).toBe(editor)
  })
})

describe('actionsToGraph', () => {
  it('gives the start node alone for an empty list', () => {
    expect(actionsToGraph([])).toEqual({
      nodes: [{ id: 'start', type: 'start', label: 'start', parameters: {}, position: { x: 40, y: 120 } }],
      edges: [],
    })
  })

  it('lays nodes out 340 apart on row 120, horizontally', () => {
    const graph = actionsToGraph([act('a'), act('b'), act('c', 'if')])
    expect(positions(graph)).toEqual({ start: [40, 120], a: [380, 120], b: [720, 120], c: [1060, 120] })
    expect(graph.edges.map((e) => [e.source, e.sourceHandle, e.target, e.targetHandle])).toEqual([
      ['start', 'next', 'a', 'in'],
      ['a', 'next', 'b', 'in'],
      ['b', 'next', 'c', 'in'],
    ])
    expect(new Set(graph.edges.map((e) => e.id)).size).toBe(3)
  })

  it('centres nodes on x 220, rows 120 apart from y 160, vertically', () => {
    const graph = actionsToGraph([act('a'), act('b', 'if'), act('c', 'variable')], 'vertical')
    expect(positions(graph)).toEqual({ start: [120, 40], a: [120, 160], b: [164, 280], c: [120, 400] })
  })

  it('keeps a position only when the action has both coordinates', () => {
    const graph = actionsToGraph([
      act('a', 'left-click', { positionX: 7, positionY: 9 }),
      act('b', 'left-click', { positionX: 7 }),
      act('c', 'left-click', { positionY: 0 }),
    ])
    expect(positions(graph)).toMatchObject({ a: [7, 9], b: [720, 120], c: [1060, 120] })
  })

  it('copies the fields of each action onto its node in the written order', () => {
    const graph = actionsToGraph([act('a', 'key-category', { repeat: 3, isEnabled: false }), act('b')])
    expect(Object.keys(graph.nodes[1])).toEqual([
      'id',
      'type',
      'label',
      'parameters',
      'position',
      'isEnabled',
      'repeatCount',
    ])
    expect(graph.nodes[1]).toMatchObject({
      type: 'key-category',
      label: 'key-category',
      parameters: { tag: 'a' },
      isEnabled: false,
      repeatCount: 3,
    })
    expect(graph.nodes[2].isEnabled).toBe(true)
    expect('repeatCount' in graph.nodes[2]).toBe(false)
  })

  it.each<[string, EditorAction[], number | undefined]>([
    ['delays before the first action go on the start edge', [delay(500, 'ms'), act('a')], 500],
    ['a run of delays is summed', [delay(500, 'ms'), delay(2, 's'), act('a')], 2500],
    ['minutes count 60000', [delay(1, 'min'), act('a')], 60000],
    ['a wait folds like a delay', [{ id: 'w', type: 'wait', parameters: { duration: 3, unit: 's' } }, act('a')], 3000],
    ['a missing unit counts as ms', [delay(250), act('a')], 250],
    [
      'a missing duration adds nothing',
      [{ id: 'd', type: 'delay', parameters: { unit: 's' } }, delay(1, 's'), act('a')],
      1000,
    ],
    ['a zero delay gives no delay', [delay(0, 's'), act('a')], undefined],
    ['an unknown unit spoils its whole gap', [delay(500, 'ms'), delay(2, 'hours'), act('a')], undefined],
    ['disabled and repeated delays count once each', [delay(1, 's', { isEnabled: false, repeat: 4 }), act('a')], 1000],
    ['a fraction of a millisecond is rounded away', [delay(1.2345, 's'), act('a')], 1235],
    ['under half a millisecond gives no delay', [delay(0.4, 'ms'), act('a')], undefined],
  ])('%s', (_, actions, delayMs) => {
    const graph = actionsToGraph(actions)
    expect(graph.nodes.map((n) => n.id)).toEqual(['start', 'a'])
    expect(graph.edges).toHaveLength(1)
    expect(graph.edges[0].delayMs).toBe(delayMs)
    expect('delayMs' in graph.edges[0]).toBe(delayMs !== undefined)
  })

  it('puts a gap on the edge into the action after it and drops trailing delays', () => {
    const graph = actionsToGraph([act('a'), delay(2, 's'), act('b'), delay(5, 's')])
    expect(graph.edges.map((e) => [e.target, e.delayMs])).toEqual([
      ['a', undefined],
      ['b', 2000],
    ])
    expect(positions(graph).b).toEqual([720, 120])
  })
})

describe('graphToActions', () => {
  it.each([
    [60000, { duration: 1, unit: 'min' }],
    [3000, { duration: 3, unit: 's' }],
    [1500, { duration: 1500, unit: 'ms' }],
  ])('brings an edge delay of %d back in its best unit', (delayMs, parameters) => {
    const graph: PageGraph = {
      nodes: [node('start', 'start'), node('a')],
      edges: [edge('start', 'a', 'next', { delayMs })],
    }
    const actions = graphToActions(graph, [])
    expect(actions).toHaveLength(2)
    expect(actions[0]).toMatchObject({ type: 'delay', parameters, repeat: 1 })
    expect(actions[0].id).toMatch(/^[0-9a-f-]{36}$/)
    expect(actions[1].id).toBe('a')
  })

  it('takes category and description from the previous list and repeat when the node has none', () => {
    const graph: PageGraph = {
      nodes: [
        node('start', 'start'),
        node('a', 'left_click', 5, 6, { parameters: { x: 1 } }),
        node('b', 'variable', 7, 8, { repeatCount: 2, isEnabled: false }),
      ],
      edges: [edge('start', 'a'), edge('a', 'b')],
    }
    const previous = [
      act('a', 'left-click', { category: 'mouse', description: 'first', repeat: 4 }),
      act('b', 'variable', { repeat: 9 }),
    ]
    expect(graphToActions(graph, previous)).toEqual([
      {
        id: 'a',
        type: 'left_click',
        category: 'mouse',
        description: 'first',
        parameters: { x: 1 },
        repeat: 4,
        positionX: 5,
        positionY: 6,
        isEnabled: true,
      },
      { id: 'b', type: 'variable', parameters: {}, repeat: 2, positionX: 7, positionY: 8, isEnabled: false },
    ])
  })

  it('leaves out floating nodes and the start node', () => {
    const graph: PageGraph = {
      nodes: [node('start', 'start'), node('a'), node('float'), node('b')],
      edges: [edge('start', 'a'), edge('a', 'b')],
    }
    expect(graphToActions(graph, []).map((a) => a.id)).toEqual(['a', 'b'])
  })

  it('reads the delay from the last edge entering a node, not the one the chain followed', () => {
    const graph: PageGraph = {
      nodes: [node('start', 'start'), node('a'), node('b'), node('x')],
      edges: [edge('start', 'a'), edge('a', 'b', 'next', { delayMs: 1000 }), edge('x', 'b', 'next', { delayMs: 2000 })],
    }
    expect(graphToActions(graph, []).map((a) => a.parameters)).toEqual([{}, { duration: 2, unit: 's' }, {}])
  })

  it('ends the chain at a cycle', () => {
    const graph: PageGraph = {
      nodes: [node('start', 'start'), node('a'), node('b')],
      edges: [edge('start', 'a'), edge('a', 'b'), edge('b', 'a')],
    }
    expect(findMainChain(graph).orderedActionIds).toEqual(['a', 'b'])
    expect(graphToActions(graph, []).map((a) => a.id)).toEqual(['a', 'b'])
  })

  it('round-trips a list without delays it cannot hold', () => {
    const list = [act('a', 'left-click', { repeat: 2 }), delay(3, 's'), act('b', 'text-category', { isEnabled: false })]
    const back = graphToActions(actionsToGraph(list), list)
    expect(back.map((a) => [a.type, a.parameters, a.repeat, a.isEnabled])).toEqual([
      ['left-click', { tag: 'a' }, 2, true],
      ['delay', { duration: 3, unit: 's' }, 1, undefined],
      ['text-category', { tag: 'b' }, undefined, false],
    ])
  })

  it('throws NON_LINEAR_GRAPH for a graph the list cannot show and leaves it alone', () => {
    const graph: PageGraph = { nodes: [node('start', 'start'), node('a', 'if')], edges: [edge('start', 'a')] }
    const before = JSON.stringify(graph)
    expect(() => graphToActions(graph, [])).toThrow('NON_LINEAR_GRAPH')
    expect(JSON.stringify(graph)).toBe(before)
  })
})

describe('isLinearGraph', () => {
  it.each<[string, PageGraph, boolean]>([
    ['a chain', { nodes: [node('start', 'start'), node('a')], edges: [edge('start', 'a')] }, true],
    ['an if node, even unconnected', { nodes: [node('start', 'start'), node('i', 'if')], edges: [] }, false],
    ['a loop node', { nodes: [node('l', 'loop')], edges: [] }, false],
    [
      'two edges out of one node on different handles',
      { nodes: [node('a'), node('b'), node('c')], edges: [edge('a', 'b'), edge('a', 'c', 'true')] },
      false,
    ],
    [
      'two edges into one node',
      { nodes: [node('a'), node('b'), node('c')], edges: [edge('a', 'c'), edge('b', 'c')] },
      true,
    ],
    ['a variable node', { nodes: [node('start', 'start'), node('v', 'variable')], edges: [edge('start', 'v')] }, true],
  ])('%s: %s', (_, graph, linear) => {
    expect(isLinearGraph(graph)).toBe(linear)
  })

  it('lets a variable node become a variable action', () => {
    const graph: PageGraph = { nodes: [node('start', 'start'), node('v', 'variable')], edges: [edge('start', 'v')] }
    expect(graphToActions(graph, []).map((a) => a.type)).toEqual(['variable'])
  })
})

describe('layoutGraph', () => {
  // start → if; if.true → t1 → t2 → t3; if.false → f (added last, so the main chain goes through it)
  const branching: PageGraph = {
    nodes: [
      node('start', 'start', 40, 120),
      node('if', 'if'),
      node('t1'),
      node('t2'),
      node('t3'),
      node('f'),
      node('float', 'left-click', 9, 9),
      node('chk', 'compare_system', 5, 5),
    ],
    edges: [
      edge('start', 'if'),
      edge('if', 'chk', 'check'),
      edge('if', 't1', 'true'),
      edge('t1', 't2'),
      edge('t2', 't3'),
      edge('if', 'f', 'false'),
    ],
  }

  it('follows the last edge of a node and walks the other branch 1, 3, 6 steps out on the same line', () => {
    expect(positions(layoutGraph(branching))).toEqual({
      start: [40, 120],
      if: [380, 120],
      f: [720, 120],
      t1: [720, 120],
      t2: [1400, 120],
      t3: [2420, 120],
      float: [9, 9],
      chk: [5, 5],
    })
  })

  it('centres each node on x 220 when vertical', () => {
    expect(positions(layoutGraph(branching, 'vertical'))).toEqual({
      start: [120, 120],
      if: [164, 240],
      f: [120, 360],
      t1: [120, 360],
      t2: [120, 600],
      t3: [120, 960],
      float: [9, 9],
      chk: [5, 5],
    })
  })

  it('starts from the start node where it stands', () => {
    const graph: PageGraph = { nodes: [node('start', 'start', 100, 300), node('a')], edges: [edge('start', 'a')] }
    expect(positions(layoutGraph(graph))).toEqual({ start: [100, 300], a: [440, 300] })
    expect(positions(layoutGraph(graph, 'vertical'))).toEqual({ start: [120, 300], a: [120, 420] })
  })

  it('uses origin (40, 120) without a start node and keeps every other field', () => {
    const graph: PageGraph = { nodes: [node('a', 'left-click', 3, 4, { isEnabled: false })], edges: [] }
    const laid = layoutGraph(graph)
    expect(laid.nodes).toEqual(graph.nodes)
    expect(laid.edges).toBe(graph.edges)
  })

  it('does not move the input graph', () => {
    const before = JSON.stringify(branching)
    layoutGraph(branching, 'vertical')
    expect(JSON.stringify(branching)).toBe(before)
  })
})

describe('removeDanglingEdges', () => {
  it('hands back the same graph when nothing dangles', () => {
    const graph: PageGraph = { nodes: [node('a'), node('b')], edges: [edge('a', 'b')] }
    const cleaned = removeDanglingEdges(graph)
    expect(cleaned.graph).toBe(graph)
    expect(cleaned.removed).toBe(0)
  })

  it('drops and counts edges naming a missing node, keeping the order of the rest', () => {
    const graph: PageGraph = {
      nodes: [node('a'), node('b'), node('c')],
      edges: [edge('a', 'gone'), edge('a', 'b'), edge('gone', 'c'), edge('b', 'c')],
    }
    const cleaned = removeDanglingEdges(graph)
    expect(cleaned.removed).toBe(2)
    expect(cleaned.graph.edges.map((e) => e.id)).toEqual(['a-next-b', 'b-next-c'])
    expect(graph.edges).toHaveLength(4)
  })
})

describe('restoreListDelays', () => {
  const list = [
    delay(1, 's', { isEnabled: false }),
    act('a'),
    delay(500, 'ms'),
    delay(2, 's', { repeat: 3 }),
    act('b'),
    delay(9, 'zz'),
    act('c'),
    delay(4, 's'),
  ]

  it('keeps every delay of a list shown as a graph and stored again', () => {
    const rebuilt = graphToActions(layoutGraph(actionsToGraph(list)), list)
    const restored = restoreListDelays(rebuilt, list)
    expect(restored.map((a) => a.id)).toEqual(list.map((a) => a.id))
    expect(restored.slice(0, 5).filter((a) => a.type === 'delay')).toEqual([list[0], list[2], list[3]])
    expect(restored.find((a) => a.id === 'b')?.positionX).toBe(720)
  })

  it('keeps the rebuilt delay of a gap whose wait changed', () => {
    const graph = actionsToGraph(list)
    graph.edges[2].delayMs = 700
    const restored = restoreListDelays(graphToActions(graph, list), list)
    const types = restored.map((a) => (a.type === 'delay' ? `${a.parameters.duration}${a.parameters.unit}` : a.id))
    expect(types).toEqual(['1s', 'a', '500ms', '2s', 'b', '700ms', 'c', '4s'])
  })

  it('does not carry delays to a gap between other actions', () => {
    const graph = actionsToGraph(list)
    // a → c directly, keeping the wait of a → b: neither gap of the list is that one
    graph.nodes = graph.nodes.filter((n) => n.id !== 'b')
    graph.edges = [graph.edges[0], { ...graph.edges[1], target: 'c' }]
    const restored = restoreListDelays(graphToActions(graph, list), list)
    expect(restored.map((a) => (a.type === 'delay' ? `${a.parameters.duration}${a.parameters.unit}` : a.id))).toEqual([
      '1s',
      'a',
      '2500ms',
      'c',
      '4s',
    ])
  })
})
