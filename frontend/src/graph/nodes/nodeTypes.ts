// The node types the graph editor offers, and the colours its nodes are drawn in.
import type { Component } from 'vue'
import {
  IconAlertHexagon,
  IconAppWindow,
  IconBolt,
  IconBrandWindows,
  IconDeviceDesktop,
  IconDeviceDesktopAnalytics,
  IconKeyboard,
  IconMouse,
  IconPlayerPlay,
  IconPointer,
  IconSettings,
  IconSourceCode,
  IconVariable,
} from '@tabler/icons-vue'
import { getActionIcon } from '@/actionDisplay/icons'
import { toEditorType } from '@/graph/model/types'

export interface PaletteGroup {
  titleKey: string
  icon: Component
  colorClass: string
  types: readonly string[]
}

export const PALETTE_GROUPS: readonly PaletteGroup[] = Object.freeze([
  {
    titleKey: 'radialMenu.mouseActions.title',
    icon: IconMouse,
    colorClass: 'bg-blue-700',
    types: ['left_click', 'right_click', 'middle_click', 'double_click', 'drag_drop', 'move_mouse'],
  },
  {
    titleKey: 'radialMenu.simpleKeyboard.title',
    icon: IconKeyboard,
    colorClass: 'bg-cyan-500',
    types: ['key_category', 'text_category'],
  },
  {
    titleKey: 'radialMenu.mediaCapture.title',
    icon: IconDeviceDesktop,
    colorClass: 'bg-emerald-600',
    types: ['screenshot_category'],
  },
  {
    titleKey: 'radialMenu.systemWindows.title',
    icon: IconBrandWindows,
    colorClass: 'bg-[#F6A734]',
    types: ['commands_category', 'settings_category', 'window_actions_category', 'system_navigation_category'],
  },
  {
    titleKey: 'radialMenu.keyboardShortcuts.title',
    icon: IconDeviceDesktopAnalytics,
    colorClass: 'bg-green-400',
    types: ['launch_app'],
  },
  {
    titleKey: 'radialMenu.filesClipboard.title',
    icon: IconAlertHexagon,
    colorClass: 'bg-[#E65070]',
    types: ['notification_category', 'play_sound_category'],
  },
  {
    titleKey: 'radialMenu.conditions.title',
    icon: IconSourceCode,
    colorClass: 'bg-theme-primary',
    types: ['if', 'loop', 'while', 'stop'],
  },
  { titleKey: 'radialMenu.misc.variables', icon: IconVariable, colorClass: 'bg-violet-600', types: ['variable'] },
  { titleKey: 'radialMenu.runMacro.title', icon: IconPlayerPlay, colorClass: 'bg-violet-600', types: ['run_macro'] },
])

export interface ChainConditionType {
  type: string
  labelKey: string
  icon: Component
  colorClass: string
}

export const CHAIN_CONDITION_TYPES: readonly ChainConditionType[] = Object.freeze([
  {
    type: 'compare_variable',
    labelKey: 'graphEditor.chainConditions.variable',
    icon: IconVariable,
    colorClass: 'bg-violet-600',
  },
  {
    type: 'compare_key_pressed',
    labelKey: 'graphEditor.chainConditions.key',
    icon: IconKeyboard,
    colorClass: 'bg-cyan-500',
  },
  {
    type: 'compare_system',
    labelKey: 'graphEditor.chainConditions.system',
    icon: IconSettings,
    colorClass: 'bg-green-400',
  },
  {
    type: 'compare_window_app',
    labelKey: 'graphEditor.chainConditions.windowApp',
    icon: IconAppWindow,
    colorClass: 'bg-[#F6A734]',
  },
  {
    type: 'compare_screen_detection',
    labelKey: 'graphEditor.chainConditions.screenDetection',
    icon: IconPointer,
    colorClass: 'bg-teal-500',
  },
])

export const PRIMARY_COLOUR = 'var(--theme-primary)'
export const SUCCESS_COLOUR = 'var(--theme-success)'
export const ERROR_COLOUR = 'var(--theme-error)'

/** The colours of the classes with a fixed colour; any other class takes the theme's primary colour. */
export const CLASS_COLOURS: Readonly<Record<string, string>> = Object.freeze({
  'bg-blue-700': '#1d4ed8',
  'bg-cyan-500': '#06b6d4',
  'bg-green-400': '#4ade80',
  'bg-[#F6A734]': '#F6A734',
  'bg-emerald-600': '#059669',
  'bg-[#E65070]': '#E65070',
  'bg-yellow-500': '#eab308',
  'bg-teal-500': '#14b8a6',
  'bg-gray-500': '#6b7280',
  'bg-violet-600': '#7c3aed',
  'bg-red-500': '#ef4444',
})

export function classColour(colorClass: string): string {
  return CLASS_COLOURS[colorClass] ?? PRIMARY_COLOUR
}

// The action display names its colours by theme name; these are the classes they stand for.
const DISPLAY_COLOUR_CLASSES: Readonly<Record<string, string>> = Object.freeze({
  primary: 'bg-theme-primary',
  red: 'bg-red-500',
  teal: 'bg-teal-500',
  'light-green': 'bg-green-400',
  orange: 'bg-[#F6A734]',
  'dark-blue': 'bg-blue-700',
  cyan: 'bg-cyan-500',
  green: 'bg-green-400',
  emerald: 'bg-emerald-600',
  pink: 'bg-[#E65070]',
  violet: 'bg-violet-600',
  grey: 'bg-gray-500',
})

export interface NodeLook {
  icon: Component
  colorClass: string
  /** The colour of the class, for borders, handles and the selection glow. */
  colour: string
}

/** The icon and colour of a node type (either form), or a generic icon on the primary colour. */
export function nodeLook(type: string, fallbackClass = 'bg-theme-primary'): NodeLook {
  const chain = CHAIN_CONDITION_TYPES.find((c) => c.type === type)
  const display = getActionIcon(toEditorType(type))
  if (display) {
    const colorClass = DISPLAY_COLOUR_CLASSES[display.color] ?? 'bg-theme-primary'
    return { icon: chain?.icon ?? display.icon, colorClass, colour: classColour(colorClass) }
  }
  if (chain) return { icon: chain.icon, colorClass: chain.colorClass, colour: classColour(chain.colorClass) }
  return { icon: IconBolt, colorClass: fallbackClass, colour: classColour(fallbackClass) }
}

export const paletteLabelKey = (type: string): string => `graphEditor.actionTypes.${type}`

/** How far a press on an add button may move and still count as a click. */
export const DRAG_START_DISTANCE = 4
