export { default as StartNode } from './StartNode.vue'
export { default as ActionNode } from './ActionNode.vue'
export { default as LogicNode } from './LogicNode.vue'
export { default as NodeHoverMenu } from './NodeHoverMenu.vue'
export { default as NodeTypeSelector } from './NodeTypeSelector.vue'
export { default as AddNodeInline } from './AddNodeInline.vue'
export { default as ChainAddSlot } from './ChainAddSlot.vue'
export { default as NodePalette } from './NodePalette.vue'
export { default as NodeInspector } from './NodeInspector.vue'
export * from './nodeTypes'
export {
  useGraphOrientation,
  provideGraphOrientation,
  useCanvasOrientation,
  readOrientation,
} from './useGraphOrientation'
export { useHoverOpen, HOVER_OPEN_DELAY_MS } from './useHoverOpen'
