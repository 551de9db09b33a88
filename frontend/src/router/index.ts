import { createRouter, createWebHistory, type Router, type RouterHistory } from 'vue-router'
import { routes } from './routes'

export { routes }

export function createAppRouter(history: RouterHistory = createWebHistory('')): Router {
  return createRouter({ history, routes })
}

let appRouter: Router | undefined

/** The main window's router (created on first use). */
export function useAppRouter(): Router {
  if (!appRouter) appRouter = createAppRouter()
  return appRouter
}

export function setAppRouter(router: Router): void {
  appRouter = router
}
