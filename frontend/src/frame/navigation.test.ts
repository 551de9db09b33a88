import { describe, expect, it } from 'vitest'
import { isNavigationActive, navigationLabelKey } from './navigation'
import { resizedWidth } from './sidebarResize'
import { tooltipPosition } from './tooltipPosition'
import {
  getColorBackground,
  getFileIconComponent,
  getNavigationIcon,
  TABLER_ICON_COMPONENTS,
  FILE_ICON_COMPONENTS,
} from './useIconRegistry'

describe('navigation', () => {
  it.each([
    ['/macros', '/macros', true],
    ['/macros', '/macros/editor', true],
    ['/macros', '/macros/a/b', true],
    ['/macros', '/macrosx', false],
    ['/', '/', true],
    ['/', '/macros', false],
    ['/settings', '/', false],
  ])('a link to %s is active at %s: %s', (to, path, active) => {
    expect(isNavigationActive(to, path)).toBe(active)
  })

  it.each([
    ['/macros', 'components.navigation.macros'],
    ['/settings', 'components.navigation.settings'],
    ['/history', undefined],
    ['/macros/editor', undefined],
  ])('the title of %s comes from %s', (path, key) => {
    expect(navigationLabelKey(path)).toBe(key)
  })
})

describe('sidebar width while dragging', () => {
  it.each([
    [240, 100, 150, 240, 290],
    [240, 100, 460, 240, 600],
    [240, 100, 510, 590, 590], // 650 is past the limit: the last width stays
    [240, 100, 50, 240, 240], // 190 is below the limit
    [240, 100, 60, 240, 200],
  ])('start %d at x=%d, moved to %d (current %d) → %d', (start, startX, x, current, width) => {
    expect(resizedWidth(start, startX, x, current)).toBe(width)
  })
})

describe('tooltip placement', () => {
  const trigger = { left: 100, top: 200, width: 40, height: 20 }
  it.each([
    ['top, centred', trigger, 60, 'top', 1000, { left: 90, top: 162 }],
    ['bottom, centred', trigger, 60, 'bottom', 1000, { left: 90, top: 228 }],
    ['kept off the left edge', { ...trigger, left: 0 }, 60, 'top', 1000, { left: 8, top: 162 }],
    ['kept off the right edge', { ...trigger, left: 980 }, 60, 'top', 1000, { left: 932, top: 162 }],
    ['left wins when too narrow', trigger, 300, 'top', 200, { left: 8, top: 162 }],
  ] as const)('%s', (_name, box, width, placement, windowWidth, expected) => {
    expect(tooltipPosition(box, { width, height: 30 }, placement, windowWidth)).toEqual(expected)
  })
})

describe('icon registry', () => {
  it('falls back to the home icon, the mascot and the blue tile', () => {
    expect(getNavigationIcon('nope.svg')).toBe(TABLER_ICON_COMPONENTS['home.svg'])
    expect(getNavigationIcon('toString')).toBe(TABLER_ICON_COMPONENTS['home.svg'])
    expect(getFileIconComponent('Unknown')).toBe(FILE_ICON_COMPONENTS.KivoIcon)
    expect(getFileIconComponent('StarIcon')).toBe(FILE_ICON_COMPONENTS.StarIcon)
    expect(getColorBackground('teal')).toBe('rgb(191, 219, 254)')
    expect(getColorBackground('red')).toBe('rgb(254, 202, 202)')
  })
})
