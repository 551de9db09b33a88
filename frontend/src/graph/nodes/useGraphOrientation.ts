import { computed, inject, provide, type InjectionKey } from 'vue'
import { Position } from '@vue-flow/core'
import { useSettings } from '@/settings/useSettings'

export type GraphOrientation = 'horizontal' | 'vertical'
export type AddAnchor = 'right' | 'bottom'

/** The setting read as one of the two orientations; anything else is horizontal. */
export function readOrientation(value: unknown): GraphOrientation {
  return value === 'vertical' ? 'vertical' : 'horizontal'
}

/** Where a node's handles and add buttons sit for the orientation of the setting `graphOrientation`. */
export function useGraphOrientation() {
  const { graphOrientation: setting } = useSettings()
  const graphOrientation = computed<GraphOrientation>(() => readOrientation(setting.value))
  const isVertical = computed(() => graphOrientation.value === 'vertical')
  const chainTargetPosition = computed(() => (isVertical.value ? Position.Top : Position.Left))
  const chainSourcePosition = computed(() => (isVertical.value ? Position.Bottom : Position.Right))
  const chainBranchPosition = computed(() => (isVertical.value ? Position.Right : Position.Bottom))
  const branchOutputPosition = computed(() => (isVertical.value ? Position.Bottom : Position.Right))
  const chainAnchor = computed<AddAnchor>(() => (isVertical.value ? 'bottom' : 'right'))
  const branchOutputAnchor = chainAnchor

  /** A handle at `percent` of its side: from the top of a left or right side, from the left of a top or bottom one. */
  const branchOutputOffsetStyle = (percent: number): Record<string, string> =>
    isVertical.value ? { left: `${percent}%` } : { top: `${percent}%` }
  const branchAnchorOffsetStyle = branchOutputOffsetStyle
  /** A branch label just outside the branch side at the same share, 12 px down. */
  const branchLabelStyle = (percent: number): Record<string, string> =>
    isVertical.value
      ? { left: `${percent}%`, top: 'calc(100% + 12px)', transform: 'translateX(-50%)' }
      : { top: `calc(${percent}% + 12px)`, left: 'calc(100% + 6px)', transform: 'translateY(-50%)' }
  /** Offsets along the chain side (right when vertical, bottom when horizontal). */
  const chainOffsetStyle = (percent: number): Record<string, string> =>
    isVertical.value ? { top: `${percent}%` } : { left: `${percent}%` }

  return {
    graphOrientation,
    isVertical,
    chainTargetPosition,
    chainSourcePosition,
    chainBranchPosition,
    branchOutputPosition,
    chainAnchor,
    branchOutputAnchor,
    branchOutputOffsetStyle,
    branchAnchorOffsetStyle,
    branchLabelStyle,
    chainOffsetStyle,
  }
}

export type GraphOrientationState = ReturnType<typeof useGraphOrientation>
const ORIENTATION_KEY: InjectionKey<GraphOrientationState> = Symbol('graph-orientation')

/** Shares one orientation with every node of a canvas, rather than one per node. */
export function provideGraphOrientation(): GraphOrientationState {
  const state = useGraphOrientation()
  provide(ORIENTATION_KEY, state)
  return state
}

/** The canvas's orientation, or the setting's own when the node is drawn outside a canvas. */
export function useCanvasOrientation(): GraphOrientationState {
  return inject(ORIENTATION_KEY, null) ?? useGraphOrientation()
}
