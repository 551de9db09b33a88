// The graph side of the macro editor: the graph of the active tab on the
// canvas, every change the canvas reports, the per-tab undo history, the
// choice between storing a list or a graph, re-layout on an orientation
// change, and the single-node test.
import { computed, ref, shallowRef, watch } from 'vue'
import { t } from '@/i18n'
import { showNotification } from '@/services/toasts'
import { executeMacroActionsFromEditor } from '@/services/api/execution'
import { newDefaultParameters } from '@/macros/defaultParameters'
import type { EditorAction, EditorTab, MacroContent, ViewMode } from '@/macros/types'
import {
  actionsToGraph,
  graphToActions,
  isLinearGraph,
  layoutGraph,
  removeDanglingEdges,
  restoreListDelays,
  START_NODE_ID,
  toEditorType,
  type GraphEdge,
  type GraphNode,
  type GraphOrientation,
  type PageGraph,
} from '@/graph/model'
import { sameGraph, toPageGraph, withNodeType, withoutNode } from './graphDocument'

export const GRAPH_UNDO_LIMIT = 50

export interface GraphConnection {
  source?: string | null
  target?: string | null
  sourceHandle?: string | null
  targetHandle?: string | null
}

export interface GraphEditorDeps {
  activeTab: { readonly value: EditorTab | null | undefined }
  updateTabContent: (tabId: string, part: Partial<MacroContent>) => void
  setTabViewMode: (tabId: string, mode: ViewMode) => void
  orientation: () => string
  defaultsEnabled: () => boolean
  readOnly: () => boolean
  /** The list editor's undo keeps what the graph stores as its new starting point. */
  rebaseListHistory?: (tabId: string, actions: EditorAction[]) => void
  /** Called when a mode switch is taken, before the mode is recorded. */
  beforeViewModeChange?: () => void
  /** Runs after the current update; dangling edges found at load are stored then. */
  afterUpdate?: (work: () => void) => void
}

interface GraphHistory {
  past: PageGraph[]
  future: PageGraph[]
}

function orientationOf(value: string): GraphOrientation {
  return value === 'vertical' ? 'vertical' : 'horizontal'
}

export function useGraphEditor(deps: GraphEditorDeps) {
  const currentGraph = shallowRef<PageGraph | null>(null)
  const loadedGraphTabId = ref<string | null>(null)
  const histories = new Map<string, GraphHistory>()
  const canUndoGraph = ref(false)
  const canRedoGraph = ref(false)
  const layoutOrientationByTab = new Map<string, GraphOrientation>()
  const selectedNodeId = ref<string | null>(null)
  let inspectorSnapshot: PageGraph | null = null
  const afterUpdate = deps.afterUpdate ?? ((work: () => void) => void Promise.resolve().then(work))

  const orientation = () => orientationOf(deps.orientation())
  const tab = () => deps.activeTab.value ?? null
  const selectedNode = computed<GraphNode | null>(
    () => currentGraph.value?.nodes.find((node) => node.id === selectedNodeId.value) ?? null,
  )

  function historyOf(tabId: string): GraphHistory {
    let history = histories.get(tabId)
    if (!history) {
      history = { past: [], future: [] }
      histories.set(tabId, history)
    }
    return history
  }

  function refreshFlags(): void {
    const active = tab()
    const history = active ? histories.get(active.id) : undefined
    canUndoGraph.value = (history?.past.length ?? 0) > 0
    canRedoGraph.value = (history?.future.length ?? 0) > 0
  }

  function pushPast(tabId: string, graph: PageGraph): void {
    const history = historyOf(tabId)
    history.past.push(graph)
    if (history.past.length > GRAPH_UNDO_LIMIT) history.past.splice(0, history.past.length - GRAPH_UNDO_LIMIT)
    history.future = []
    refreshFlags()
  }

  // ---- storing -----------------------------------------------------------------

  function persistGraph(graph: PageGraph): void {
    const active = tab()
    if (!active) return
    if (isLinearGraph(graph)) {
      const previous = active.content.actions
      const actions = restoreListDelays(graphToActions(graph, previous), previous)
      deps.updateTabContent(active.id, { actions, graph: undefined })
      if (active.viewMode === 'graph') deps.rebaseListHistory?.(active.id, actions)
    } else {
      deps.updateTabContent(active.id, { graph, actions: [] })
      if (active.viewMode === 'graph') deps.rebaseListHistory?.(active.id, [])
    }
  }

  function applyGraphChange(graph: PageGraph, options: { recordHistory?: boolean; persist?: boolean } = {}): void {
    const active = tab()
    if (active && options.recordHistory !== false && currentGraph.value) pushPast(active.id, currentGraph.value)
    const cleaned = removeDanglingEdges(graph).graph
    currentGraph.value = cleaned
    if (options.persist !== false) persistGraph(cleaned)
  }

  // ---- loading -----------------------------------------------------------------

  function loadActiveGraph(): void {
    const active = tab()
    if (!active || active.viewMode !== 'graph' || active.id === loadedGraphTabId.value) return
    const source = active.content.graph
      ? toPageGraph(active.content.graph)
      : actionsToGraph(active.content.actions, orientation())
    const { graph, removed } = removeDanglingEdges(source)
    currentGraph.value = graph
    selectedNodeId.value = null
    inspectorSnapshot = null
    loadedGraphTabId.value = active.id
    histories.set(active.id, { past: [], future: [] })
    refreshFlags()
    const wanted = orientation()
    if (layoutOrientationByTab.get(active.id) !== wanted) {
      layoutOrientationByTab.set(active.id, wanted)
      applyGraphChange(layoutGraph(graph, wanted), { recordHistory: false })
    } else if (removed > 0) {
      const tabId = active.id
      afterUpdate(() => {
        if (loadedGraphTabId.value === tabId && currentGraph.value === graph) persistGraph(graph)
      })
    }
  }

  watch(
    () => [tab()?.id, tab()?.viewMode] as const,
    () => {
      refreshFlags()
      loadActiveGraph()
    },
    { immediate: true },
  )

  watch(orientation, (wanted) => {
    const tabId = loadedGraphTabId.value
    if (tabId === null) return
    layoutOrientationByTab.set(tabId, wanted)
    if (currentGraph.value && tab()?.id === tabId) applyGraphChange(layoutGraph(currentGraph.value, wanted))
  })

  // ---- undo ----------------------------------------------------------------------

  function step(from: 'past' | 'future', to: 'past' | 'future'): void {
    const active = tab()
    if (!active || !currentGraph.value) return
    const history = histories.get(active.id)
    const taken = history?.[from].pop()
    if (!history || !taken) return
    history[to].push(currentGraph.value)
    currentGraph.value = taken
    refreshFlags()
    persistGraph(taken)
  }

  const undoGraph = () => step('past', 'future')
  const redoGraph = () => step('future', 'past')

  // All parameter edits made while one node stays selected undo as one step.
  watch(selectedNodeId, (now, before) => {
    const active = tab()
    if (before !== null && inspectorSnapshot && currentGraph.value && active) {
      if (!sameGraph(inspectorSnapshot, currentGraph.value)) pushPast(active.id, inspectorSnapshot)
    }
    inspectorSnapshot = now !== null && currentGraph.value ? currentGraph.value : null
  })

  // ---- the canvas's changes ------------------------------------------------------

  function withGraph(
    change: (graph: PageGraph) => PageGraph | null,
    options?: { recordHistory?: boolean; persist?: boolean },
  ): void {
    const graph = currentGraph.value
    if (!graph) return
    const next = change(graph)
    if (next) applyGraphChange(next, options)
  }

  const updateNodes = (nodes: GraphNode[]) => withGraph((graph) => ({ ...graph, nodes }))
  const updateEdges = (edges: GraphEdge[]) => withGraph((graph) => ({ ...graph, edges }))

  function connect(connection: GraphConnection): void {
    if (!connection.source || !connection.target) return
    const edge: GraphEdge = {
      id: crypto.randomUUID(),
      source: connection.source,
      sourceHandle: connection.sourceHandle || 'next',
      target: connection.target,
      targetHandle: connection.targetHandle || 'in',
    }
    withGraph((graph) => ({ ...graph, edges: [...graph.edges, edge] }))
  }

  function defaultsFor(type: string): Record<string, unknown> {
    return newDefaultParameters(toEditorType(type), deps.defaultsEnabled())
  }

  /** A node from the palette; it is stored with the next change that keeps it. */
  function addNode(type: string): void {
    withGraph(
      (graph) => ({
        ...graph,
        nodes: [
          ...graph.nodes,
          {
            id: crypto.randomUUID(),
            type,
            label: type,
            parameters: defaultsFor(type),
            position: { x: 260, y: 120 + 40 * graph.nodes.length },
          },
        ],
      }),
      { persist: false },
    )
  }

  function duplicateGraphNode(nodeId: string): void {
    withGraph(
      (graph) => {
        const node = graph.nodes.find((candidate) => candidate.id === nodeId)
        if (!node || node.type === 'start') return null
        const copy: GraphNode = {
          ...(JSON.parse(JSON.stringify(node)) as GraphNode),
          id: crypto.randomUUID(),
          position: { x: node.position.x + 40, y: node.position.y + 100 },
        }
        return { ...graph, nodes: [...graph.nodes, copy] }
      },
      { persist: false },
    )
  }

  function deleteGraphNode(nodeId: string): void {
    withGraph((graph) => withoutNode(graph, nodeId))
    if (selectedNodeId.value !== null) selectNode(null)
  }

  function changeNodeType(nodeId: string, type: string): void {
    withGraph((graph) => withNodeType(graph, nodeId, type, defaultsFor(type)))
  }

  function toggleNodeEnabled(nodeId: string): void {
    withGraph((graph) => {
      if (!graph.nodes.some((node) => node.id === nodeId)) return null
      return {
        ...graph,
        nodes: graph.nodes.map((node) =>
          node.id === nodeId ? { ...node, isEnabled: node.isEnabled === false } : node,
        ),
      }
    })
  }

  /** Inspector edits: no undo step of their own (the selection makes one), stored at once. */
  function updateNodeParameters(nodeId: string, parameters: Record<string, unknown>): void {
    withGraph(
      (graph) => {
        if (!graph.nodes.some((node) => node.id === nodeId)) return null
        return { ...graph, nodes: graph.nodes.map((node) => (node.id === nodeId ? { ...node, parameters } : node)) }
      },
      { recordHistory: false },
    )
  }

  function selectNode(nodeId: string | null): void {
    if (nodeId !== null && deps.readOnly()) return
    selectedNodeId.value = nodeId
  }

  function autoLayout(): void {
    withGraph((graph) => layoutGraph(graph, orientation()))
  }

  async function testGraphNode(nodeId: string): Promise<void> {
    const node = currentGraph.value?.nodes.find((candidate) => candidate.id === nodeId)
    if (!node || node.id === START_NODE_ID || node.type === 'start') return
    try {
      await executeMacroActionsFromEditor([
        { id: node.id, action_type: node.type.replace(/-/g, '_'), parameters: node.parameters, repeat_count: 1 },
      ])
    } catch (error) {
      console.error('Error executing action:', error)
      showNotification(t('graphEditor.hoverMenu.executeFailed'), 'error')
    }
  }

  // ---- views and tabs ------------------------------------------------------------

  /** False while the tab holds a graph the list cannot show. */
  const listViewAvailable = computed(() => {
    const graph = tab()?.content.graph
    return !graph || isLinearGraph(toPageGraph(graph))
  })

  function switchViewMode(mode: ViewMode): void {
    const active = tab()
    if (!active) return
    if (mode === 'list' && !listViewAvailable.value) return
    if (mode === 'list' && loadedGraphTabId.value === active.id) {
      selectNode(null)
      loadedGraphTabId.value = null
      // A linear graph left in the content (as an older page stored it) becomes its list.
      if (active.content.graph) persistGraph(toPageGraph(active.content.graph))
    }
    deps.beforeViewModeChange?.()
    deps.setTabViewMode(active.id, mode)
  }

  /** After the list's delays were scaled: the node view shows the new list, with no undo step and no store. */
  function showList(actions: EditorAction[]): void {
    const active = tab()
    if (!active || active.viewMode !== 'graph' || active.content.graph) return
    currentGraph.value = actionsToGraph(actions, orientation())
  }

  function forgetTab(tabId: string): void {
    histories.delete(tabId)
    layoutOrientationByTab.delete(tabId)
    if (loadedGraphTabId.value === tabId) {
      loadedGraphTabId.value = null
      currentGraph.value = null
    }
    refreshFlags()
  }

  return {
    currentGraph,
    loadedGraphTabId,
    canUndoGraph,
    canRedoGraph,
    selectedNodeId,
    selectedNode,
    listViewAvailable,
    applyGraphChange,
    persistGraph,
    undoGraph,
    redoGraph,
    updateNodes,
    updateEdges,
    connect,
    addNode,
    duplicateGraphNode,
    deleteGraphNode,
    changeNodeType,
    toggleNodeEnabled,
    updateNodeParameters,
    selectNode,
    autoLayout,
    testGraphNode,
    switchViewMode,
    showList,
    forgetTab,
  }
}

export type GraphEditor = ReturnType<typeof useGraphEditor>
