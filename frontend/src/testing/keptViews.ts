// A router for the tests of a view kept while another is shown (KEPT_VIEWS): the view at
// its path and a stand-in for the view the user goes to meanwhile.
import type { Component } from 'vue'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'

export function awayAndBackRouter(path: string, view: Component, away = '/'): Router {
  return createRouter({
    history: createMemoryHistory(),
    routes: [
      { path, component: view },
      { path: away, component: { template: '<p>away</p>' } },
    ],
  })
}
