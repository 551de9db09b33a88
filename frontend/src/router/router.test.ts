import { describe, expect, it } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { createAppRouter, routes } from './index'

describe('routes', () => {
  it.each([
    ['/', 'Home'],
    ['/macros', 'Macros'],
    ['/scheduler', 'Scheduler'],
    ['/marketplace', 'Marketplace'],
    ['/history', 'History'],
    ['/help', 'HelpTutorials'],
    ['/settings', 'Settings'],
  ])('%s is the %s view', (path, name) => {
    // Resolved only: the views themselves are not fetched here.
    const router = createAppRouter(createMemoryHistory())
    expect(router.resolve(path).name).toBe(name)
  })

  it('sends the old editor address to the macros view, keeping the query', async () => {
    const router = createAppRouter(createMemoryHistory())
    await router.push('/macros/editor?openMacroId=m1')
    expect(router.currentRoute.value.path).toBe('/macros')
    expect(router.currentRoute.value.query).toEqual({ openMacroId: 'm1' })
  })

  it('matches nothing for an unknown path (the frame shows an empty main area)', () => {
    const router = createAppRouter(createMemoryHistory())
    expect(router.resolve('/nowhere').matched).toHaveLength(0)
  })

  it('loads every view but Home on first visit', () => {
    const lazy = routes.filter((route) => typeof route.component === 'function' && !('render' in route.component))
    expect(routes.find((route) => route.name === 'Home')?.component).toBeTypeOf('object')
    expect(lazy.map((route) => route.name)).toEqual([
      'Macros',
      'Scheduler',
      'Marketplace',
      'History',
      'HelpTutorials',
      'Settings',
    ])
  })
})
