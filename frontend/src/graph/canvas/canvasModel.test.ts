import { describe, expect, it } from 'vitest'
import {
  EDGE_DROP_DISTANCE,
  addChainNode,
  addNodeAfter,
  addNodeOnEdge,
  applyRemovals,
  buildCanvasEdges,
  buildCanvasNodes,
  deleteEdgeFromMenu,
  dropNode,
  endNodeDrag,
  findNearestEdge,
  setEdgeDelay,
  splitEdgeWithNode,
  type SizeOf,
} from './canvasModel'
import type { GraphEdge, GraphNode } from './graphShape'

const node = (id: string, type = 'left_click', x = 0, y = 0, extra: Partial<GraphNode> = {}): GraphNode => ({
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
const unmeasured: SizeOf = () => undefined
const sized =
  (width: number, height: number): SizeOf =>
  () => ({ width, height })
const ends = (edges: GraphEdge[]) =>
  edges.map(
    (e) => `${e.source}:${e.sourceHandle}->${e.target}:${e.targetHandle ?? ''}${e.delayMs ? `@${e.delayMs}` : ''}`,
  )

describe('drawn edges', () => {
  it('jumps over a disabled node with one dashed edge carrying both delays', () => {
    const nodes = [node('start', 'start'), node('A'), node('B', 'left_click', 0, 0, { isEnabled: false }), node('C')]
    const edges = [
      edge('s', 'start', 'A'),
      edge('ab', 'A', 'B', { delayMs: 500 }),
      edge('bc', 'B', 'C', { delayMs: 2000 }),
    ]
    const drawn = buildCanvasEdges(nodes, edges)
    expect(drawn.map((e) => [e.id, e.source, e.target, e.data.bypass, e.data.delayMs])).toEqual([
      ['s', 'start', 'A', false, undefined],
      ['bypass-ab', 'A', 'C', true, 2500],
    ])
    expect(drawn[1].zIndex).toBe(1000)
    // The graph's own edges are not touched.
    expect(edges.map((e) => e.id)).toEqual(['s', 'ab', 'bc'])
  })

  it.each([
    [
      'a run of two disabled nodes',
      ['B', 'C'],
      [edge('ab', 'A', 'B'), edge('bc', 'B', 'C', { delayMs: 10 }), edge('cd', 'C', 'D', { delayMs: 5 })],
      ['bypass-ab:A->D@15'],
    ],
    ['a disabled node with no way out', ['B'], [edge('ab', 'A', 'B', { delayMs: 7 })], ['bypass-ab:A->B@7']],
    [
      'a circuit of disabled nodes',
      ['B', 'C'],
      [edge('ab', 'A', 'B'), edge('bc', 'B', 'C'), edge('cb', 'C', 'B')],
      ['bypass-ab:A->B'],
    ],
    [
      'an edge out of a disabled node listed before the edge into it',
      ['B'],
      [edge('bc', 'B', 'C'), edge('ab', 'A', 'B')],
      ['bc:B->C', 'bypass-ab:A->C'],
    ],
  ])('%s', (_name, disabled, edges, expected) => {
    const nodes = ['A', 'B', 'C', 'D'].map((id) =>
      node(id, 'left_click', 0, 0, disabled.includes(id) ? { isEnabled: false } : {}),
    )
    const drawn = buildCanvasEdges(nodes, edges).map(
      (e) => `${e.id}:${e.source}->${e.target}${e.data.delayMs ? `@${e.data.delayMs}` : ''}`,
    )
    expect(drawn).toEqual(expected)
  })

  it('marks the traversed edges, given as a set or as a list', () => {
    const edges = [edge('x', 'A', 'B'), edge('y', 'B', 'C')]
    for (const ids of [new Set(['y']), ['y']]) {
      const drawn = buildCanvasEdges([node('A'), node('B'), node('C')], edges, ids)
      expect(drawn.map((e) => e.data.wasTraversed)).toEqual([false, true])
      expect(drawn[1].markerEnd.color).toBeDefined()
      expect(drawn[0].markerEnd.color).toBeUndefined()
    }
  })
})

describe('drawn nodes', () => {
  it('reads what leaves and enters each node', () => {
    const nodes = [
      node('start', 'start'),
      node('if', 'if'),
      node('c1', 'compare_variable'),
      node('c2', 'compare_system'),
      node('t'),
      node('lp', 'loop'),
      node('b'),
    ]
    const edges = [
      edge('1', 'start', 'if'),
      edge('2', 'if', 'c1', { sourceHandle: 'check' }),
      edge('3', 'c1', 'c2'),
      edge('4', 'c2', 'if', { targetHandle: 'check-end' }),
      edge('5', 'if', 't', { sourceHandle: 'true' }),
      edge('6', 't', 'lp'),
      edge('7', 'lp', 'b', { sourceHandle: 'body' }),
      edge('8', 'b', 'lp', { targetHandle: 'loop-end' }),
    ]
    const byId = Object.fromEntries(buildCanvasNodes(nodes, edges).map((n) => [n.id, n]))
    expect(byId.start).toMatchObject({ type: 'start', deletable: false, data: { hasOutgoing: true } })
    expect(byId.if).toMatchObject({
      type: 'logic',
      deletable: true,
      data: { hasOutgoing: false, hasChainNode: true, branchOutgoing: { true: true, false: false, done: false } },
    })
    expect([
      byId.c1.data.isInVerificationChain,
      byId.c2.data.isInVerificationChain,
      byId.t.data.isInVerificationChain,
    ]).toEqual([true, true, false])
    expect([byId.lp.data.hasChainNode, byId.b.data.isInVerificationChain, byId.b.type]).toEqual([true, true, 'action'])
  })

  it.each([
    ['a map', new Map([['a', 'passed' as const]]), new Map([['b', 'boom']])],
    ['a plain object', { a: 'passed' as const }, { b: 'boom' }],
  ])('paints the run overlay given as %s', (_name, status, errors) => {
    const drawn = buildCanvasNodes([node('a'), node('b')], [], {
      failedNodeId: 'b',
      executionNodeStatus: status,
      executionNodeErrors: errors,
    })
    expect(drawn.map((n) => [n.data.isFailed, n.data.executionStatus, n.data.executionError])).toEqual([
      [false, 'passed', undefined],
      [true, undefined, 'boom'],
    ])
  })
})

describe('nearest edge', () => {
  // Two 100 × 40 nodes whose centres are (50, 20) and (450, 20).
  const graph = { nodes: [node('A', 'x', 0, 0), node('B', 'x', 400, 0)], edges: [edge('ab', 'A', 'B')] }
  const size = sized(100, 40)

  it.each([
    [EDGE_DROP_DISTANCE - 1, 'ab'],
    [EDGE_DROP_DISTANCE, null],
  ])('a point %d units off the line finds %s', (offset, expected) => {
    expect(findNearestEdge({ x: 250, y: 20 + offset }, graph, size)?.id ?? null).toBe(expected)
  })

  it('measures past an end of the segment to that end, not to the infinite line', () => {
    expect(findNearestEdge({ x: 450 + 30, y: 20 }, graph, size)).toBeNull()
    expect(findNearestEdge({ x: 450 + 21, y: 20 }, graph, size)?.id).toBe('ab')
  })

  it('takes the first edge in list order on a tie and skips the edges of the ignored node', () => {
    const twice = { nodes: graph.nodes, edges: [edge('one', 'A', 'B'), edge('two', 'A', 'B')] }
    expect(findNearestEdge({ x: 250, y: 20 }, twice, size)?.id).toBe('one')
    expect(findNearestEdge({ x: 250, y: 20 }, twice, size, 'A')).toBeNull()
  })

  it('uses the corners of unmeasured nodes', () => {
    expect(findNearestEdge({ x: 200, y: 0 }, graph, unmeasured)?.id).toBe('ab')
  })
})

describe('splitting an edge', () => {
  it.each([
    ['left_click', ['A:next->N:in', 'N:next->B:target@900']],
    ['if', ['A:next->N:in', 'N:true->B:target@900']],
    ['loop', ['A:next->N:in', 'N:done->B:target@900']],
    ['while', ['A:next->N:in', 'N:done->B:target@900']],
    ['stop', ['A:next->N:in']],
  ])('by a %s node', (type, expected) => {
    const split = edge('ab', 'A', 'B', { targetHandle: 'target', delayMs: 900 })
    const other = edge('keep', 'B', 'C')
    const result = splitEdgeWithNode([split, other], split, 'N', type)
    expect(result[0]).toBe(other)
    expect(ends(result.slice(1))).toEqual(expected)
    expect(new Set(result.map((e) => e.id)).size).toBe(result.length)
    expect(result.some((e) => e.id === 'ab')).toBe(false)
  })
})

describe('adding nodes', () => {
  const graph = { nodes: [node('start', 'start'), node('P', 'if', 100, 200)], edges: [edge('1', 'start', 'P')] }

  it.each([
    ['horizontal', 'true', { x: 100 + 112 + 80, y: 200 }],
    ['vertical', 'true', { x: 100, y: 200 + 112 + 80 }],
    ['horizontal', 'check', { x: 100, y: 200 + 112 + 80 }],
    ['vertical', 'check', { x: 100 + 112 + 80, y: 200 }],
  ] as const)('after a node, %s on %s', (orientation, handle, position) => {
    const change = addNodeAfter(graph, 'P', handle, 'left_click', orientation, sized(112, 112), false)!
    const added = change.nodes!.at(-1)!
    expect(change.nodes!.slice(0, 2)).toEqual(graph.nodes)
    expect(added).toMatchObject({ type: 'left_click', label: 'left_click', parameters: {}, position })
    expect(ends(change.edges!.slice(1))).toEqual([`P:${handle}->${added.id}:in`])
  })

  it('places beside an unmeasured node as if it were 200 × 100 and gives the type its defaults', () => {
    const change = addNodeAfter(graph, 'P', 'next', 'left_click', 'vertical', unmeasured, true)!
    const added = change.nodes!.at(-1)!
    expect(added.position).toEqual({ x: 100, y: 200 + 100 + 80 })
    expect(added.parameters).toMatchObject({ button: 'left' })
  })

  it('adds the first node of a check chain with the edge back to the if node', () => {
    const change = addChainNode(
      graph,
      'P',
      'check',
      'check-end',
      'compare_variable',
      'horizontal',
      sized(112, 112),
      false,
    )!
    const added = change.nodes!.at(-1)!
    expect(added.position).toEqual({ x: 100, y: 200 + 112 + 80 })
    expect(ends(change.edges!.slice(1))).toEqual([`P:check->${added.id}:in`, `${added.id}:next->P:check-end`])
    const vertical = addChainNode(graph, 'P', 'body', 'loop-end', 'left_click', 'vertical', sized(112, 112), false)!
    expect(vertical.nodes!.at(-1)!.position).toEqual({ x: 100 + 112 + 80, y: 200 })
  })

  it('adds a node halfway along an edge and splits it', () => {
    const change = addNodeOnEdge(
      { nodes: [node('A', 'x', 0, 0), node('B', 'x', 400, 100)], edges: [edge('ab', 'A', 'B', { delayMs: 300 })] },
      'ab',
      'if',
      false,
    )!
    const added = change.nodes!.at(-1)!
    expect(added.position).toEqual({ x: 200, y: 50 })
    expect(ends(change.edges!)).toEqual([`A:next->${added.id}:in`, `${added.id}:true->B:in@300`])
  })

  it.each([
    ['a missing parent', () => addNodeAfter(graph, 'gone', 'next', 'x', 'horizontal', unmeasured, false)],
    [
      'a missing logic node',
      () => addChainNode(graph, 'gone', 'check', 'check-end', 'x', 'horizontal', unmeasured, false),
    ],
    ['a bypass edge', () => addNodeOnEdge(graph, 'bypass-1', 'x', false)],
  ])('does nothing for %s', (_name, act) => {
    expect(act()).toBeNull()
  })
})

describe('dropping and dragging', () => {
  const graph = {
    nodes: [node('start', 'start', 0, 0), node('B', 'x', 400, 0)],
    edges: [edge('sb', 'start', 'B', { delayMs: 1000 })],
  }
  const size = sized(100, 40)

  it('splits the edge a palette item lands on; the delay goes to the second half', () => {
    const change = dropNode(graph, 'left_click', { x: 250, y: 30 }, size, false)
    const added = change.nodes!.at(-1)!
    expect(added.position).toEqual({ x: 250, y: 30 })
    expect(ends(change.edges!)).toEqual([`start:next->${added.id}:in`, `${added.id}:next->B:in@1000`])
  })

  it('a stop dropped on an edge leaves the old target with no edge into it', () => {
    const change = dropNode(graph, 'stop', { x: 250, y: 20 }, size, false)
    expect(change.edges!.some((e) => e.target === 'B')).toBe(false)
  })

  it('a drop away from every edge only adds the node', () => {
    const change = dropNode(graph, 'left_click', { x: 250, y: 200 }, size, false)
    expect(change.edges).toBeUndefined()
    expect(change.nodes).toHaveLength(3)
  })

  it.each([
    ['a floating node is let go over an edge', 'F', [], true],
    ['a node that already has an edge', 'F', [edge('fx', 'F', 'B')], false],
    ['the start node', 'start', [], false],
  ])('a drag end splits only when %s', (_name, id, extraEdges, splits) => {
    const withFloating = { nodes: [...graph.nodes, node('F', 'x', 900, 900)], edges: [...graph.edges, ...extraEdges] }
    // The centre of a 100 × 40 box at (200, 0) lies on the line from start to B.
    const change = endNodeDrag(withFloating, id, { x: 200, y: 0 }, size)!
    expect(change.nodes!.find((n) => n.id === id)!.position).toEqual({ x: 200, y: 0 })
    expect(change.edges !== undefined).toBe(splits)
  })
})

describe('removing', () => {
  const graph = {
    nodes: [node('start', 'start'), node('if', 'if'), node('c')],
    edges: [
      edge('1', 'start', 'if'),
      edge('2', 'if', 'c', { sourceHandle: 'check' }),
      edge('3', 'c', 'if', { targetHandle: 'check-end' }),
      edge('4', 'if', 'c', { sourceHandle: 'true' }),
    ],
  }

  it.each([
    ['an ordinary edge', '4', ['1', '2', '3']],
    ['the first edge of a check chain', '2', ['1', '2', '3', '4']],
    ['the edge that closes a check chain', '3', ['1', '2', '3', '4']],
    ['an edge that is not in the graph', 'bypass-4', ['1', '2', '3', '4']],
  ])('the edge menu deleting %s', (_name, id, left) => {
    expect(deleteEdgeFromMenu(graph.edges, id).map((e) => e.id)).toEqual(left)
  })

  it('never removes the start node, whatever the keyboard selected', () => {
    expect(applyRemovals(graph, ['start', 'c'], []).nodes!.map((n) => n.id)).toEqual(['start', 'if'])
    expect(applyRemovals(graph, ['start'], [])).toEqual({})
  })

  it('removes the selected edges with no exception for chain edges and leaves the nodes alone', () => {
    expect(applyRemovals(graph, [], ['2', '3'])).toEqual({ edges: [graph.edges[0], graph.edges[3]] })
  })
})

describe('edge delays', () => {
  const edges = [edge('a', 'X', 'Y'), edge('b', 'Y', 'Z', { delayMs: 50 })]
  it.each([
    ['sets a delay', 'a', 1500, [1500, 50]],
    ['clears a delay', 'b', undefined, [undefined, undefined]],
    ['keeps whole milliseconds', 'a', 1500.6, [1501, 50]],
    ['clears a delay rounded to nothing', 'b', 0.3, [undefined, undefined]],
    ['leaves the list alone for a bypass edge', 'bypass-a', 100, [undefined, 50]],
  ])('%s', (_name, id, value, delays) => {
    const result = setEdgeDelay(edges, id, value)
    expect(result.map((e) => e.delayMs)).toEqual(delays)
    expect(result.every((e) => !('delayMs' in e) || e.delayMs !== undefined)).toBe(true)
  })
})
