export type { DisplayAction, Translate } from './types'
export { getCategoryLabel, getActionCategoryLabel, getCategoryLabelKey, getCategoryTypeClass } from './categories'
export { getActionIcon, type ActionIcon } from './icons'
export { getActionDescription } from './description'
export {
  getFormattedParameters,
  formatParameters,
  translateParameterKey,
  translateParameterValue,
  keyDisplayName,
  type ParameterChip,
} from './parameters'
export { isActionInvalid } from './validity'
export { useContextMenu, type ContextMenuItem } from './useContextMenu'
export { default as ContextMenu } from './ContextMenu.vue'
export { usePositionCapture, CAPTURE_KEY, CAPTURE_TARGET, type PositionCaptureOptions } from './usePositionCapture'
