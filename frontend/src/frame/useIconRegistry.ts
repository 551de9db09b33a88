// Icon and colour names, as stored with macros and used by the navigation,
// mapped to glyphs and tile colours.
import { defineComponent, h, type Component } from 'vue'
import {
  IconBinaryTreeFilled,
  IconBuildingStore,
  IconBulb,
  IconCalendarPlus,
  IconDeviceDesktopQuestion,
  IconFileText,
  IconFolder,
  IconHistory,
  IconHome,
  IconHomeFilled,
  IconListDetailsFilled,
  IconPencil,
  IconSettings,
  IconStar,
} from '@tabler/icons-vue'
import KivoIcon from './KivoIcon.vue'

const TurnedTreeIcon = defineComponent({
  name: 'TurnedTreeIcon',
  inheritAttrs: false,
  setup(_props, { attrs }) {
    return () => h(IconBinaryTreeFilled, { ...attrs, style: { transform: 'rotate(-90deg)' } })
  },
})

export const TABLER_ICON_COMPONENTS: Readonly<Record<string, Component>> = Object.freeze({
  'home.svg': IconHome,
  'script.svg': IconListDetailsFilled,
  'marketplace.svg': IconBuildingStore,
  'history.svg': IconHistory,
  'param.svg': IconSettings,
  'schedule.svg': IconCalendarPlus,
  'visual.svg': TurnedTreeIcon,
  'tutorials.svg': IconDeviceDesktopQuestion,
})

export const FILE_ICON_COMPONENTS: Readonly<Record<string, Component>> = Object.freeze({
  KivoIcon,
  DocumentIcon: IconFileText,
  PencilIcon: IconPencil,
  CogIcon: IconSettings,
  HomeIcon: IconHomeFilled,
  StarIcon: IconStar,
  LightBulbIcon: IconBulb,
  FolderIcon: IconFolder,
})

export const COLORS = ['red', 'blue', 'green', 'yellow', 'purple', 'pink', 'orange', 'gray'] as const
export type IconColor = (typeof COLORS)[number]

export const COLOR_BACKGROUNDS: Readonly<Record<IconColor, string>> = Object.freeze({
  red: 'rgb(254, 202, 202)',
  blue: 'rgb(191, 219, 254)',
  green: 'rgb(187, 247, 208)',
  yellow: 'rgb(254, 240, 138)',
  purple: 'rgb(233, 213, 255)',
  pink: 'rgb(251, 207, 232)',
  orange: 'rgb(254, 215, 170)',
  gray: 'rgb(229, 231, 235)',
})

export const DEFAULT_COLOR = COLOR_BACKGROUNDS.blue
export const ICON_TEXT_COLOR = 'rgb(31, 41, 55)'

export const SIZE_CLASSES = Object.freeze({ sm: '2rem', md: '2.5rem', lg: '3rem' })
export const ICON_SIZE_CLASSES = Object.freeze({ sm: '1.25rem', md: '1.5rem', lg: '2rem' })
export type IconSize = keyof typeof SIZE_CLASSES

function own<T>(table: Readonly<Record<string, T>>, key: unknown): T | undefined {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined
}

export function getNavigationIcon(key: unknown): Component {
  return own(TABLER_ICON_COMPONENTS, key) ?? IconHome
}

export function getFileIconComponent(name: unknown): Component {
  return own(FILE_ICON_COMPONENTS, name) ?? KivoIcon
}

export function getColorBackground(color: unknown): string {
  return own(COLOR_BACKGROUNDS, color) ?? DEFAULT_COLOR
}

export function useIconRegistry() {
  return {
    getNavigationIcon,
    getFileIconComponent,
    getColorBackground,
    COLORS,
    COLOR_BACKGROUNDS,
    FILE_ICON_COMPONENTS,
    TABLER_ICON_COMPONENTS,
    DEFAULT_COLOR,
    ICON_TEXT_COLOR,
    SIZE_CLASSES,
    ICON_SIZE_CLASSES,
  }
}
