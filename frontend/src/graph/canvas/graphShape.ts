// The graph as the canvas reads and hands it back: the page graph model's own types.
export {
  START_NODE_ID,
  LOGIC_NODE_TYPES,
  nodeKind,
  toEditorType,
  type GraphEdge,
  type GraphNode,
  type GraphPosition,
  type NodeKind,
  type GraphOrientation,
} from '@/graph/model/types'
